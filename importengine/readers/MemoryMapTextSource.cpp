#include "importengine/readers/MemoryMapTextSource.h"

#include "importengine/readers/TextRepair.h"

namespace zelmo::readers
{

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
    m_index.build(m_data, m_size);
}

MemoryMapTextSource::~MemoryMapTextSource()
{
    if (m_data)
        m_file.unmap(reinterpret_cast<uchar *>(const_cast<char *>(m_data)));
}

QString MemoryMapTextSource::line(int number)
{
    QString scratch;
    return lineView(number, scratch).toString();
}

QStringView MemoryMapTextSource::lineView(int number, QString &scratch)
{
    const QStringView line = m_index.decodeLine(number, scratch);
    if (!line.contains(QChar(0)))
        return line;
    scratch = StripNulls(line.toString());
    return scratch;
}

} // namespace zelmo::readers
