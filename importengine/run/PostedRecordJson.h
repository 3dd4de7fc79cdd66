#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

namespace zelmo::importengine
{

class TImporter;
class TImpZone;

// The zone identifier the sales import stores with each line: file number
// (from 0), sheet name, sub-sheet index and zone name joined by "|".
QString ZoneIdentifier(const TImporter &imp, const TImpZone &zone);

// A posted record as one line of JSON in UTF-8 (no line end): "_zone",
// "_zoneid", "_serial" (the level's serial) and "_line" (the current line,
// from 0), then every field of the zone that holds a value, under its
// definition's name, then the code type of rcode1, rcode2, rcode3 and
// tcode1, when they have one, as "rcode1type" ... . Texts stay texts,
// numbers numbers (shortest form that reads back the same), Booleans
// Booleans, dates "yyyy-mm-dd". Written straight into bytes: a statement
// posts millions of records.
QByteArray PostedRecordJson(const TImporter &imp, const TImpZone &zone);
// The same bytes without a copy: they stay valid until the thread's next
// call of either function.
std::string_view PostedRecordJsonView(const TImporter &imp, const TImpZone &zone);

} // namespace zelmo::importengine
