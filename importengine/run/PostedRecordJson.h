#pragma once

#include <QString>

namespace zelmo::importengine
{

class TImporter;
class TImpZone;

// The zone identifier the sales import stores with each line: file number
// (from 0), sheet name, sub-sheet index and zone name joined by "|".
QString ZoneIdentifier(const TImporter &imp, const TImpZone &zone);

// A posted record as one line of JSON: "_zone", "_zoneid", "_serial" (the
// level's serial) and "_line" (the current line, from 0), then every field
// of the zone that holds a value, under its definition's name. Texts stay
// texts, numbers numbers, Booleans Booleans, dates "yyyy-mm-dd".
QString PostedRecordJson(const TImporter &imp, const TImpZone &zone);

} // namespace zelmo::importengine
