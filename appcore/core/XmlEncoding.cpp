#include "appcore/core/XmlEncoding.h"

#include "appcore/core/Cp1252Codec.h"

#include <QRegularExpression>

namespace zelmo
{

QByteArray DefinitionBytesForParsing(const QByteArray &bytes, bool *converted)
{
    *converted = false;
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    static const QRegularExpression westernSingleByte(
        QStringLiteral("^(windows-1252|cp-?1252|iso-8859-1|iso-8859-15|iso8859-1|latin-?1)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(bytes.left(200)));
    if (!m.hasMatch() || !westernSingleByte.match(m.captured(1)).hasMatch())
        return bytes;
    *converted = true;
    // Every byte is one character: a definition in a single-byte encoding
    // holds no UTF-8 sequence to guess at.
    return Cp1252Codec::decodeStrict(bytes).toUtf8();
}

QString invalidXmlMessage(const char *readerText, qint64 offset)
{
    return QStringLiteral("Fichier XML invalide : %1 (position %2)")
        .arg(QString::fromUtf8(readerText))
        .arg(offset);
}

} // namespace zelmo
