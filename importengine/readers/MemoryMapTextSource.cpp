/*
 * Holds a file's bytes and decodes a line each time it is asked for. Both constructors check the
 * bytes, then build the line index over them; lineView() decodes through that index and makes a
 * stripped copy only of a line that holds a NUL.
 */
#include "importengine/readers/MemoryMapTextSource.h"

#include "importengine/readers/SourceFile.h"
#include "importengine/readers/TextBytesCheck.h"
#include "importengine/readers/TextRepair.h"
#include "importengine/readers/WholeFileRead.h"

#include <QFile>

namespace zelmo::readers
{

MemoryMapTextSource::MemoryMapTextSource(const QString &path)
{
    QFile file(path);
    m_bytes = readWholeFile(openForReading(file), path);
    // Its lines are UTF-8 whatever the definition says; NULs are dropped when read.
    checkTextBytes(m_bytes, TextEncoding(), true);
    m_index.build(m_bytes.constData(), m_bytes.size());
}

MemoryMapTextSource::MemoryMapTextSource(QIODevice &file, const QString &name)
    : m_bytes(readWholeFile(file, name))
{
    checkTextBytes(m_bytes, TextEncoding(), true);
    m_index.build(m_bytes.constData(), m_bytes.size());
}

QString MemoryMapTextSource::line(int number)
{
    QString scratch;
    // Copied out, because the view may point into `scratch`, which ends with this call.
    return lineView(number, scratch).toString();
}

QStringView MemoryMapTextSource::lineView(int number, QString &scratch)
{
    const QStringView line = m_index.decodeLine(number, scratch);
    if (!line.contains(QChar(0)))
        return line;
    // toString() copies the line before `scratch` is overwritten, as the line may lie in it.
    scratch = StripNulls(line.toString());
    return scratch;
}

} // namespace zelmo::readers
