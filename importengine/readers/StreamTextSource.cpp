#include "importengine/readers/StreamTextSource.h"

#include "importengine/readers/SourceFile.h"
#include "importengine/readers/TextBytesCheck.h"

#include <cstring>

namespace zelmo::readers
{

namespace
{
constexpr qint64 ChunkSize = 1 << 20;
}

StreamTextSource::StreamTextSource(const QString &path, const TextEncoding &encoding)
    : m_file(path), m_encoding(encoding), m_decoder(encoding)
{
    openForReading(m_file);
    rewind();
}

void StreamTextSource::rewind()
{
    m_file.seek(0);
    m_buffer.clear();
    m_pos = 0;
    m_eof = false;
    m_lastNumber = -1;
    m_lastLine.clear();
    fill();
    const int bom = matchingBomLength(m_buffer.constData(), m_buffer.size(), m_encoding);
    m_pos = bom;
}

bool StreamTextSource::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const QByteArray chunk = m_file.read(ChunkSize);
    if (chunk.isEmpty()) {
        m_eof = true;
        return false;
    }
    m_buffer += chunk;
    return true;
}

bool StreamTextSource::atEnd() const
{
    return m_eof && m_pos >= m_buffer.size();
}

// Where the next line break begins at or after `from`, or -1 when the
// buffer holds none; `scanned` is where a later search can resume.
qsizetype StreamTextSource::findBreak(qsizetype from, qsizetype &scanned) const
{
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    if (m_encoding.unitSize() == 1) {
        scanned = size;
        if (from >= size)
            return -1;
        const void *lf = std::memchr(data + from, '\n', static_cast<size_t>(size - from));
        const qsizetype end = lf ? static_cast<const char *>(lf) - data : size;
        const void *cr = std::memchr(data + from, '\r', static_cast<size_t>(end - from));
        if (cr)
            return static_cast<const char *>(cr) - data;
        return lf ? end : -1;
    }
    qsizetype scan = from;
    for (; scan + 2 <= size; scan += 2) {
        if (data[scan + 1] == 0 && (data[scan] == '\n' || data[scan] == '\r')) {
            scanned = scan;
            return scan;
        }
    }
    scanned = scan;
    return -1;
}

// One line's bytes without its break, as a place in the buffer that stays
// valid until the next read; false at the end of the file.
bool StreamTextSource::readRawLine(int lineNumber, qsizetype &start, qsizetype &length)
{
    const int unit = m_encoding.unitSize();
    qsizetype scan = m_pos;
    for (;;) {
        qsizetype scanned = scan;
        const qsizetype at = findBreak(scan, scanned);
        if (at >= 0) {
            start = m_pos;
            length = at - m_pos;
            qsizetype next = at + unit;
            if (m_buffer.at(at) == '\r') {
                // A CR LF pair may straddle two chunks.
                if (next + unit > m_buffer.size()) {
                    const qsizetype rel = next - m_pos;
                    fill();
                    start = m_pos;
                    next = m_pos + rel;
                }
                if (next + unit <= m_buffer.size() && m_buffer.at(next) == '\n' &&
                    (unit == 1 || m_buffer.at(next + 1) == 0))
                    next += unit;
            }
            m_pos = next;
            return true;
        }
        const qsizetype rel = scanned - m_pos;
        // A line is not gathered past what a line may hold, whatever its length.
        if (m_buffer.size() - m_pos > MaxTextLineBytes + unit)
            throw SourceReadError(
                textLineFault(lineNumber,
                              lineBytesFault(QByteArrayView(m_buffer).sliced(m_pos), m_encoding, true))
                    .toStdString());
        if (!fill()) {
            if (m_pos >= m_buffer.size())
                return false;
            start = m_pos;
            length = m_buffer.size() - m_pos;
            m_pos = m_buffer.size();
            return true;
        }
        scan = m_pos + rel;
    }
}

QString StreamTextSource::line(int number)
{
    if (number == m_lastNumber)
        return m_lastLine;
    if (number != m_lastNumber + 1)
        throw SourceReadError(QStringLiteral("StreamGetLine problem: zsr_lastlinenumber=%1, ALineNumber=%2")
                                  .arg(m_lastNumber)
                                  .arg(number)
                                  .toStdString());
    qsizetype start = 0;
    qsizetype length = 0;
    if (readRawLine(number, start, length)) {
        checkLine(number, start, length);
        m_lastLine = m_decoder.decode(m_buffer.constData() + start, length);
        if (m_encoding.kind == TextEncoding::Kind::CodePage)
            checkDecodedText(m_lastLine, m_encoding);
    } else
        m_lastLine.clear();
    m_lastNumber = number;
    return m_lastLine;
}

void StreamTextSource::checkLine(int number, qsizetype start, qsizetype length) const
{
    const QString fault = lineBytesFault(QByteArrayView(m_buffer).sliced(start, length), m_encoding, false);
    if (!fault.isEmpty())
        throw SourceReadError(textLineFault(number, fault).toStdString());
}

// Counting reads every line once: each is checked on the way, so that a file
// that cannot be read is refused before any of its lines is used.
int StreamTextSource::lineCount()
{
    if (m_lineCount >= 0)
        return m_lineCount;
    rewind();
    int count = 0;
    qsizetype start = 0;
    qsizetype length = 0;
    while (readRawLine(count, start, length)) {
        checkLine(count, start, length);
        ++count;
    }
    rewind();
    m_lineCount = count;
    return count;
}

} // namespace zelmo::readers
