#include "importengine/readers/MemoryMapTextSource.h"

#include "importengine/readers/TextRepair.h"

#include <cstring>

namespace zelmo::readers
{

namespace
{

// End of the line that starts at `from`: the first CR or LF, or the end.
qint64 lineEnd(const char *data, qint64 size, qint64 from)
{
    const char *p = data + from;
    const char *end = data + size;
    const void *lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char *stop = lf ? static_cast<const char *>(lf) : end;
    const void *cr = std::memchr(p, '\r', static_cast<size_t>(stop - p));
    return (cr ? static_cast<const char *>(cr) : stop) - data;
}

} // namespace

MemoryMapTextSource::MemoryMapTextSource(const QString &path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw SourceReadError(QStringLiteral("%1 : %2").arg(path, m_file.errorString()).toStdString());
    m_size = m_file.size();
    if (m_size == 0)
        return;
    m_data = reinterpret_cast<const char *>(m_file.map(0, m_size));
    if (!m_data)
        throw SourceReadError(QStringLiteral("%1 : %2").arg(path, m_file.errorString()).toStdString());
    qint64 pos = 0;
    if (m_size >= 3 && std::memcmp(m_data, "\xEF\xBB\xBF", 3) == 0)
        pos = 3;
    while (pos < m_size) {
        m_starts.push_back(pos);
        qint64 end = lineEnd(m_data, m_size, pos);
        if (end < m_size && m_data[end] == '\r' && end + 1 < m_size && m_data[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
}

MemoryMapTextSource::~MemoryMapTextSource()
{
    if (m_data)
        m_file.unmap(reinterpret_cast<uchar *>(const_cast<char *>(m_data)));
}

QByteArrayView MemoryMapTextSource::lineBytes(int number) const
{
    if (number < 0 || static_cast<size_t>(number) >= m_starts.size())
        return {};
    const qint64 start = m_starts[static_cast<size_t>(number)];
    return QByteArrayView(m_data + start, lineEnd(m_data, m_size, start) - start);
}

QString MemoryMapTextSource::line(int number)
{
    const QByteArrayView bytes = lineBytes(number);
    return StripNulls(QString::fromUtf8(bytes));
}

} // namespace zelmo::readers
