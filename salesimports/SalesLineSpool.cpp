/*
 * Keeps the encoded lines of a sales import until they are sent to the database, in memory up to a
 * limit and beyond it in a temporary file. Lines are held in PostgreSQL's COPY text format, so
 * sending them is mostly a copy of bytes; a line is decoded only when it is looked up. File and
 * buffer form one stream, the file first, and offsets count across both. A changed line is not
 * rewritten in the stream: its new text is kept apart by index, and readers put it in the old
 * one's place.
 */
#include "salesimports/SalesLineSpool.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/db/CopyIn.h"
#include "appcore/db/ParameterBinding.h"

#include <QDate>
#include <QDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace zelmo::salesimports
{

SalesLineSpool::SalesLineSpool(qint64 memoryLimit) : m_memoryLimit(memoryLimit)
{
}

SalesLineSpool::~SalesLineSpool() = default;

namespace
{

// A text with COPY's escapes, written straight into the buffer: `from`
// holds ASCII characters or UTF-8 bytes.
template <typename Char> void appendEscaped(QByteArray &out, const Char *from, qsizetype n)
{
    // Makes room for the worst case, every character escaped, then cuts to what was written: a,
    // tab, b reserve 6 bytes and use 4. The bytes of a multi-byte UTF-8 character are 0x80 or
    // above and so never look like a character to escape.
    const qsizetype start = out.size();
    out.resize(start + 2 * n);
    char *to = out.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = static_cast<char>(from[i]);
        switch (c) {
        case '\\':
            *to++ = '\\';
            *to++ = '\\';
            break;
        case '\t':
            *to++ = '\\';
            *to++ = 't';
            break;
        case '\n':
            *to++ = '\\';
            *to++ = 'n';
            break;
        case '\r':
            *to++ = '\\';
            *to++ = 'r';
            break;
        default:
            *to++ = c;
        }
    }
    out.resize(to - out.constData());
}

void appendDigits(char *to, int value, int width)
{
    // Filled from the right with leading zeros: 7 in width 2 gives "07". Digits beyond the width
    // are lost, so the caller bounds the year first.
    for (int i = width - 1; i >= 0; --i) {
        to[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The common values of a sales line written without the general binding's
// temporary texts: a statement has millions of lines.
void appendValue(QByteArray &out, const Variant &value)
{
    char buffer[64];
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        out += "\\N";
        return;
    case Variant::Type::Integer:
    case Variant::Type::Int64: {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.toInt64());
        out.append(buffer, r.ptr - buffer);
        return;
    }
    case Variant::Type::Float: {
        const double d = value.toDouble();
        // Infinities and NaN leave the switch for the general encoding at the end.
        if (!std::isfinite(d))
            break;
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
        out.append(buffer, r.ptr - buffer);
        return;
    }
    case Variant::Type::Boolean:
        out += value.toBool() ? 't' : 'f';
        return;
    case Variant::Type::Date: {
        int y = 0, m = 0, d = 0;
        // floor() drops the time of day, also for negative day numbers, where a cast would round
        // up towards zero. Years outside 1 to 9999 take the general path.
        if (!datetime::civilFromDays(static_cast<qint64>(std::floor(value.toDateTime())), &y, &m, &d) ||
            y < 1 || y > 9999)
            break;
        appendDigits(buffer, y, 4);
        buffer[4] = '-';
        appendDigits(buffer + 5, m, 2);
        buffer[7] = '-';
        appendDigits(buffer + 8, d, 2);
        out.append(buffer, 10);
        return;
    }
    case Variant::Type::Text: {
        const QString *text = value.textIf();
        const char16_t *u = reinterpret_cast<const char16_t *>(text->constData());
        const qsizetype n = text->size();
        qsizetype ascii = 0;
        while (ascii < n && u[ascii] < 0x80)
            ++ascii;
        // Text that is all ASCII is escaped straight from its UTF-16 units; a single other
        // character sends the whole text through UTF-8.
        if (ascii == n) {
            appendEscaped(out, u, n);
        } else {
            const QByteArray utf8 = text->toUtf8();
            appendEscaped(out, utf8.constData(), utf8.size());
        }
        return;
    }
    default:
        break;
    }
    db::appendCopyField(out, value);
}

} // namespace

void SalesLineSpool::encode(QByteArray &out, const Row &row)
{
    // Tabs and newlines inside texts are escaped, so a raw newline marks the end of a line and
    // nothing else; the readers below split on that.
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            out += '\t';
        appendValue(out, row[i]);
    }
    out += '\n';
}

namespace
{

Variant typedValue(const QByteArray &text, SalesColumnType type)
{
    // A value comes back in its column's type, whichever type it had when encoded: an integer put
    // in a Float column returns as a double.
    switch (type) {
    case SalesColumnType::Integer:
        return Variant(text.toInt());
    case SalesColumnType::Float:
        return Variant(text.toDouble());
    case SalesColumnType::Date:
        return Variant::fromDate(
            datetime::fromDate(QDate::fromString(QString::fromLatin1(text), Qt::ISODate)));
    case SalesColumnType::Boolean:
        return Variant(text == "t");
    case SalesColumnType::Text:
        return Variant(QString::fromUtf8(text));
    }
    return Variant::null();
}

} // namespace

SalesLineSpool::Row SalesLineSpool::decode(const QByteArray &line)
{
    const auto &columns = salesLineColumns();
    Row row;
    row.reserve(columns.size());
    QByteArray field;
    bool escaped = false;
    const auto endField = [&] {
        const size_t c = row.size();
        if (c >= columns.size())
            return;
        // Tested before the escapes are undone: a text made of a backslash and N was written with
        // two backslashes, so it is not taken for null.
        if (field == "\\N")
            row.push_back(Variant::null());
        else {
            QByteArray plain;
            plain.reserve(field.size());
            for (qsizetype i = 0; i < field.size(); ++i) {
                char ch = field[i];
                if (ch == '\\' && i + 1 < field.size()) {
                    const char n = field[++i];
                    ch = n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
                }
                plain += ch;
            }
            row.push_back(typedValue(plain, columns[c].type));
        }
        field.clear();
    };
    for (char ch : line) {
        if (ch == '\n')
            break;
        if (ch == '\t' && !escaped) {
            endField();
            continue;
        }
        // A backslash escapes the next character only if it is not escaped itself: after two of
        // them a tab ends the field.
        escaped = ch == '\\' && !escaped;
        field += ch;
    }
    endField();
    // A short line is filled up with nulls, so that the salescol indexes stay valid.
    while (row.size() < columns.size())
        row.push_back(Variant::null());
    return row;
}

void SalesLineSpool::append(int serial, const Row &row)
{
    // Lines with consecutive serials share one run: serials 5, 6, 7, 10 give a run of three from
    // index 0 and a run of one from index 3.
    if (!m_runs.empty() && m_runs.back().firstSerial + m_runs.back().count == qint64(serial))
        ++m_runs.back().count;
    else
        m_runs.push_back({m_count, serial, 1});
    // Noted before the line is encoded, so it is the offset of its first byte. It still holds
    // after a spill, as the buffer moves to exactly that place in the file.
    if (m_count % ChunkLines == 0)
        m_chunkOffsets.push_back(m_fileSize + m_buffer.size());
    ++m_count;
    if (m_buffer.capacity() - m_buffer.size() < 4096)
        m_buffer.reserve(
            std::min<qsizetype>(std::max<qsizetype>(m_buffer.size() * 2, 1 << 20), m_memoryLimit + 8192));
    encode(m_buffer, row);
    // Tested after a whole line, so a line is never split between file and buffer.
    if (m_buffer.size() >= m_memoryLimit)
        spill();
}

void SalesLineSpool::spill()
{
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zelmo-sales-XXXXXX"));
        if (!m_file->open())
            throw std::runtime_error("Impossible de créer le fichier temporaire des ventes");
    }
    // Reading back moves the file position, so it is put at the end again.
    m_file->seek(m_fileSize);
    if (m_file->write(m_buffer) != m_buffer.size())
        throw std::runtime_error("Impossible d'écrire le fichier temporaire des ventes");
    m_fileSize += m_buffer.size();
    m_buffer.resize(0); // the capacity stays for the next lines
}

qint64 SalesLineSpool::indexOf(int serial) const
{
    // The last line of a serial wins.
    for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run)
        if (qint64(serial) >= run->firstSerial && qint64(serial) < run->firstSerial + run->count)
            return run->firstIndex + (qint64(serial) - run->firstSerial);
    return -1;
}

QByteArray SalesLineSpool::bytesAt(qint64 offset, qint64 size)
{
    // With 100 bytes in the file and 50 in the buffer, 30 bytes from offset 90 are 10 of the file
    // and 20 of the buffer. At the end of the stream the result is shorter or empty.
    const qint64 end = std::min(offset + size, m_fileSize + m_buffer.size());
    if (offset >= m_fileSize)
        return m_buffer.mid(offset - m_fileSize, end - offset);
    if (!m_file->seek(offset))
        throw std::runtime_error("Impossible de relire le fichier temporaire des ventes");
    const QByteArray fromFile = m_file->read(std::min(end, m_fileSize) - offset);
    return end > m_fileSize ? fromFile + m_buffer.left(end - m_fileSize) : fromFile;
}

QByteArray SalesLineSpool::lineAt(qint64 index)
{
    const auto r = m_replaced.constFind(index);
    if (r != m_replaced.constEnd())
        return *r;
    // From the start of its chunk, skip the lines before it.
    qint64 offset = m_chunkOffsets[size_t(index / ChunkLines)];
    qint64 skip = index % ChunkLines;
    QByteArray block;
    qsizetype from = 0;
    for (;;) {
        if (from >= block.size()) {
            offset += block.size();
            block = bytesAt(offset, 64 * 1024);
            from = 0;
            if (block.isEmpty())
                return {};
        }
        const qsizetype newline = block.indexOf('\n', from);
        if (newline < 0) {
            // The line goes on in the next block.
            block = block.mid(from) + bytesAt(offset + block.size(), 64 * 1024);
            // The block now begins with the unfinished line, so its offset must too.
            offset += from;
            from = 0;
            if (block.indexOf('\n') < 0)
                return skip == 0 ? block : QByteArray();
            continue;
        }
        if (skip == 0)
            return block.mid(from, newline + 1 - from);
        --skip;
        from = newline + 1;
    }
}

bool SalesLineSpool::find(int serial, Row *row)
{
    // A replaced line is found in its new text; `row` is left untouched when the serial is
    // unknown.
    const qint64 i = indexOf(serial);
    if (i < 0)
        return false;
    *row = decode(lineAt(i));
    return true;
}

void SalesLineSpool::replace(int serial, const Row &row)
{
    const qint64 i = indexOf(serial);
    if (i < 0)
        return;
    // The new text may have another length, and writing it in place would shift the offsets of the
    // lines after it.
    QByteArray line;
    encode(line, row);
    m_replaced.insert(i, line);
}

// Passes the lines as first spooled, without replacements. The data pointer holds only during the
// call, and `onLine` must not look lines up in this spool, since that moves the file position the
// loop reads from.
void SalesLineSpool::forEachLine(
    const std::function<void(qint64 index, const char *data, qint64 size)> &onLine)
{
    qint64 index = 0;
    // Holds the start of a line cut by the end of a block until the next block brings the rest.
    QByteArray pending;
    const auto take = [&](const QByteArray &bytes) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype newline = bytes.indexOf('\n', from);
            if (newline < 0)
                break;
            if (pending.isEmpty()) {
                onLine(index++, bytes.constData() + from, newline + 1 - from);
            } else {
                pending.append(bytes.constData() + from, newline + 1 - from);
                onLine(index++, pending.constData(), pending.size());
                pending.clear();
            }
            from = newline + 1;
        }
        pending.append(bytes.constData() + from, bytes.size() - from);
    };
    if (m_file) {
        m_file->seek(0);
        for (qint64 done = 0; done < m_fileSize;) {
            const QByteArray block = m_file->read(std::min<qint64>(1 << 20, m_fileSize - done));
            if (block.isEmpty())
                throw std::runtime_error("Impossible de relire le fichier temporaire des ventes");
            take(block);
            done += block.size();
        }
    }
    take(m_buffer);
}

void SalesLineSpool::forEachRow(const std::function<void(const char *data, qint64 size)> &onRow)
{
    forEachLine([&](qint64 index, const char *data, qint64 size) {
        const auto r = m_replaced.constFind(index);
        if (r != m_replaced.constEnd())
            onRow(r->constData(), r->size());
        else
            onRow(data, size);
    });
}

void SalesLineSpool::writeTo(db::CopyIn &copy, const std::function<void(int percent)> &onProgress)
{
    const qint64 total = m_fileSize + m_buffer.size();
    int lastPercent = -1;
    const auto report = [&](qint64 done) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent != lastPercent && onProgress) {
            lastPercent = percent;
            onProgress(percent);
        }
    };
    // With nothing replaced the bytes go out in blocks cut anywhere, even within a line; otherwise
    // they go line by line, so that each new text can take its place.
    if (m_replaced.isEmpty()) {
        constexpr qint64 Block = 1 << 20;
        if (m_file) {
            m_file->seek(0);
            qint64 done = 0;
            while (done < m_fileSize) {
                const QByteArray block = m_file->read(std::min(Block, m_fileSize - done));
                if (block.isEmpty())
                    throw std::runtime_error("Impossible de relire le fichier temporaire des ventes");
                copy.writeEncodedRows(block.constData(), block.size(), 0);
                done += block.size();
                report(done);
            }
        }
        for (qint64 done = 0; done < m_buffer.size(); done += Block) {
            const qint64 n = std::min(Block, m_buffer.size() - done);
            copy.writeEncodedRows(m_buffer.constData() + done, n, 0);
            report(m_fileSize + done + n);
        }
    } else {
        qint64 done = 0;
        forEachLine([&](qint64 index, const char *data, qint64 size) {
            const auto r = m_replaced.constFind(index);
            if (r != m_replaced.constEnd())
                copy.writeEncodedRows(r->constData(), r->size(), 1);
            else
                copy.writeEncodedRows(data, size, 1);
            // Counts the original size even for a replaced line, so that progress ends at the
            // total.
            done += size;
            if (index % 10000 == 0)
                report(done);
        });
    }
    report(total);
}

void SalesLineSpool::clear()
{
    // Assigning a new array gives the memory back, which the resize(0) of spill() does not;
    // dropping the QTemporaryFile removes the file from disk.
    m_buffer = QByteArray();
    m_file.reset();
    m_fileSize = 0;
    m_count = 0;
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_chunkOffsets.clear();
    m_chunkOffsets.shrink_to_fit();
    m_replaced.clear();
}

} // namespace zelmo::salesimports
