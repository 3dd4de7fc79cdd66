/*
 * Finds where each line of a UTF-8 block starts and keeps only those offsets; the end of a line is
 * searched again at each read. build comes first, and lineBytes then gives a view into the
 * caller's own buffer. decodeLine passes through lineBytes and writes its text into a buffer the
 * caller supplies.
 */
#include "importengine/readers/Utf8LineIndex.h"

#include <QStringDecoder>

#include <cstring>

namespace zelmo::readers
{

namespace
{

// End of the line that starts at `from`: its first CR or LF, or the end.
qint64 lineEnd(const char *data, qint64 size, qint64 from)
{
    const char *p = data + from;
    const char *end = data + size;
    const void *lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char *stop = lf ? static_cast<const char *>(lf) : end;
    // Searched only up to the LF, so lines without a CR are not scanned beyond their own end.
    const void *cr = std::memchr(p, '\r', static_cast<size_t>(stop - p));
    return (cr ? static_cast<const char *>(cr) : stop) - data;
}

} // namespace

void Utf8LineIndex::build(const char *data, qint64 size)
{
    m_data = data;
    m_size = size;
    m_starts.clear();
    // Room for one line per 80 bytes; only a guess, the vector grows if lines are shorter.
    m_starts.reserve(static_cast<size_t>(size / 80 + 1));
    qint64 pos = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (pos < size) {
        m_starts.push_back(pos);
        qint64 end = lineEnd(data, size, pos);
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
}

QByteArrayView Utf8LineIndex::lineBytes(int number) const
{
    // A number out of range gives an empty view, which decodeLine turns into an empty text.
    if (number < 0 || static_cast<size_t>(number) >= m_starts.size())
        return {};
    const qint64 start = m_starts[static_cast<size_t>(number)];
    return QByteArrayView(m_data + start, lineEnd(m_data, m_size, start) - start);
}

QStringView Utf8LineIndex::decodeLine(int number, QString &scratch) const
{
    const QByteArrayView bytes = lineBytes(number);
    // UTF-8 never needs more UTF-16 units than it has bytes.
    if (scratch.size() < bytes.size())
        scratch.resize(bytes.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Taken after the resize, which may move the data. `scratch` is not shrunk, so the length of
    // the line comes from the returned end and not from scratch.size().
    QChar *begin = scratch.data();
    QChar *end = decoder.appendToBuffer(begin, bytes);
    return QStringView(begin, end - begin);
}

} // namespace zelmo::readers
