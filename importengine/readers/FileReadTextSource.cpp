#include "importengine/readers/FileReadTextSource.h"

#include "importengine/readers/TextRepair.h"

#include <QFile>

namespace zelmo::readers
{

FileReadTextSource::FileReadTextSource(const QString &path, const TextEncoding &encoding, bool removeNulls,
                                       LineRepair repair)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceReadError(QStringLiteral("%1 : %2").arg(path, file.errorString()).toStdString());
    QString text = decodeText(file.readAll(), encoding);
    if (removeNulls)
        text = StripNulls(text);
    if (repair == LineRepair::Csv)
        text = ReconcileCsvLines(text);
    else if (repair == LineRepair::Fixed)
        text = ReconcileFixedLines(text);
    m_lines = splitTextLines(text);
}

} // namespace zelmo::readers
