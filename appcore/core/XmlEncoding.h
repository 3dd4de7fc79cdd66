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

// The XML reader's own (English) text of a refusal, in French ("No document
// element found": "aucun élément racine"); a text it does not know as it is.
QString xmlReaderText(const char *readerText);

// "Fichier XML invalide : <the reader's text, in French> (position <offset>)".
QString invalidXmlMessage(const char *readerText, qint64 offset);

} // namespace zelmo
