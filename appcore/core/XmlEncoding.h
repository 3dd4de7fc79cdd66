#pragma once

#include <QByteArray>
#include <QString>

namespace zelmo
{

// The bytes of an XML file (import definitions and their list) as UTF-8 when its XML declaration names a
// Western single-byte encoding (windows-1252, ISO-8859-1 or -15, latin1),
// which the XML reader does not read by itself; otherwise the bytes as they
// are, for the reader to detect (UTF-8, UTF-16 with its mark). `converted`
// tells which.
QByteArray DefinitionBytesForParsing(const QByteArray &bytes, bool *converted);

// "Fichier XML invalide : <the XML reader's own text> (position <offset>)":
// the reader's English text is kept after a French lead.
QString invalidXmlMessage(const char *readerText, qint64 offset);

} // namespace zelmo
