#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

namespace zelmo::importengine
{

class TImporter;
class TImpZone;

// The zone identifier the sales import stores with each line: file number
// (from 0), sheet name, sub-sheet index and zone name joined by "|".
QString ZoneIdentifier(const TImporter &imp, const TImpZone &zone);

// Writes posted records as lines of JSON in UTF-8 (no line end): "_zone",
// "_zoneid", "_serial" (the level's serial) and "_line" (the current line,
// from 0), then every field of the zone that holds a value, under its
// definition's name, then the code type of rcode1, rcode2, rcode3 and
// tcode1, when they have one, as "rcode1type" ... . Texts stay texts,
// numbers numbers (shortest form that reads back the same), Booleans
// Booleans, dates "yyyy-mm-dd". Written straight into bytes: a statement
// posts millions of records, so the writer keeps the record's head and the
// fields' keys from one record to the next. One writer per run; writers share
// nothing, so runs may go on side by side.
class PostedRecordJsonWriter
{
public:
    PostedRecordJsonWriter();
    ~PostedRecordJsonWriter();
    PostedRecordJsonWriter(const PostedRecordJsonWriter &) = delete;
    PostedRecordJsonWriter &operator=(const PostedRecordJsonWriter &) = delete;

    QByteArray record(const TImporter &imp, const TImpZone &zone);
    // Appends the record's bytes to `out`, which the caller keeps (and may
    // reuse, so that its room serves the next record too).
    void appendRecord(const TImporter &imp, const TImpZone &zone, std::string &out);

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

} // namespace zelmo::importengine
