#include "importengine/readers/StreamTextSource.h"

namespace zelmo::readers
{

namespace
{
constexpr qint64 ChunkSize = 1 << 20;
}

StreamTextSource::StreamTextSource(const QString &path, const TextEncoding &encoding)
    : m_file(path), m_encoding(encoding), m_decoder(encoding)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw SourceReadError(QStringLiteral("%1 : %2").arg(path, m_file.errorString()).toStdString());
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

// One line's bytes without its break; false at the end of the file.
bool StreamTextSource::readRawLine(QByteArray &out)
{
    const int unit = m_encoding.unitSize();
    qsizetype scan = m_pos;
    for (;;) {
        while (scan + unit <= m_buffer.size()) {
            const char c = m_buffer[scan];
            const bool high = unit == 1 || m_buffer[scan + 1] == 0;
            if (high && (c == '\n' || c == '\r')) {
                out = m_buffer.mid(m_pos, scan - m_pos);
                qsizetype next = scan + unit;
                if (c == '\r') {
                    // A CR LF pair may straddle two chunks.
                    if (next + unit > m_buffer.size()) {
                        const qsizetype rel = next - m_pos;
                        fill();
                        next = m_pos + rel;
                    }
                    if (next + unit <= m_buffer.size() && m_buffer[next] == '\n' &&
                        (unit == 1 || m_buffer[next + 1] == 0))
                        next += unit;
                }
                m_pos = next;
                return true;
            }
            scan += unit;
        }
        const qsizetype rel = scan - m_pos;
        if (!fill()) {
            if (m_pos >= m_buffer.size())
                return false;
            out = m_buffer.mid(m_pos);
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
    QByteArray raw;
    if (readRawLine(raw))
        m_lastLine = m_decoder.decode(raw.constData(), raw.size());
    else
        m_lastLine.clear();
    m_lastNumber = number;
    return m_lastLine;
}

int StreamTextSource::lineCount()
{
    rewind();
    int count = 0;
    QByteArray raw;
    while (readRawLine(raw))
        ++count;
    rewind();
    return count;
}

} // namespace zelmo::readers
