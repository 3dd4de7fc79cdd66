#pragma once

#include "appcore/core/Variant.h"
#include "salesimports/SalesLineColumns.h"

#include <QByteArray>
#include <QHash>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <vector>

namespace zelmo::db
{
class CopyIn;
}

namespace zelmo::salesimports
{

// The sales lines of a pre-import kept until they are loaded: each line in
// COPY's text format, in memory up to a limit and then in a temporary file,
// so that a statement of millions of lines keeps memory flat. A line stays
// reachable by the record's serial, for the definitions' scripts that load
// an earlier record back or save it again.
class SalesLineSpool
{
public:
    using Row = std::vector<Variant>;

    explicit SalesLineSpool(qint64 memoryLimit = 16 * 1024 * 1024);
    ~SalesLineSpool();
    SalesLineSpool(const SalesLineSpool &) = delete;
    SalesLineSpool &operator=(const SalesLineSpool &) = delete;

    // `row` holds one value per salesLineColumns() entry, already cut to
    // width. Throws std::runtime_error when the temporary file fails.
    void append(int serial, const Row &row);
    // The line of that serial (the last one appended under it); false when none.
    bool find(int serial, Row *row);
    // Writes over the line of that serial.
    void replace(int serial, const Row &row);
    qint64 count() const { return m_count; }
    // Hands every line, in order and as last saved, in COPY's text format
    // (its '\n' included).
    void forEachRow(const std::function<void(const char *data, qint64 size)> &onRow);
    // Sends every line, in order, to the COPY; `onProgress` gets a percentage.
    void writeTo(db::CopyIn &copy, const std::function<void(int percent)> &onProgress);
    void clear();

    static void encode(QByteArray &out, const Row &row);
    static Row decode(const QByteArray &line);

private:
    // Consecutive serials appended one after the other: a statement's
    // records are numbered 1..N, so one run usually covers them all.
    struct SerialRun {
        qint64 firstIndex;
        int firstSerial;
        qint64 count;
    };
    static constexpr qint64 ChunkLines = 256;

    qint64 indexOf(int serial) const;
    QByteArray lineAt(qint64 index);
    // `size` bytes from `offset`, over the file then the buffer.
    QByteArray bytesAt(qint64 offset, qint64 size);
    void forEachLine(const std::function<void(qint64 index, const char *data, qint64 size)> &onLine);
    void spill();

    qint64 m_memoryLimit;
    QByteArray m_buffer; // the lines after the file's end
    qint64 m_fileSize = 0;
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_count = 0;
    std::vector<SerialRun> m_runs;
    // Where every ChunkLines-th line starts: the index stays small however
    // long the statement.
    std::vector<qint64> m_chunkOffsets;
    QHash<qint64, QByteArray> m_replaced; // lines saved again, by index
};

} // namespace zelmo::salesimports
