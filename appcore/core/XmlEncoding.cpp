/*
 * Prepares XML bytes for a reader that lacks the Western single-byte encodings, and words that
 * reader's refusals in French. The declared encoding decides whether the bytes are converted;
 * messages go through a lookup table before being put into the final sentence.
 */
#include "appcore/core/XmlEncoding.h"

#include "appcore/core/Cp1252Codec.h"

#include <QRegularExpression>

namespace zelmo
{

QByteArray DefinitionBytesForParsing(const QByteArray &bytes, bool *converted)
{
    *converted = false;
    // [^>]* keeps the search inside the declaration; capture 1 is the encoding name between its
    // quotes.
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    // Anchored at both ends, so a longer name that merely contains one of these does not match.
    static const QRegularExpression westernSingleByte(
        QStringLiteral("^(windows-1252|cp-?1252|iso-8859-1|iso-8859-15|iso8859-1|latin-?1)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Latin-1 turns each byte into one character, so this search cannot fail on bytes not yet
    // decoded. UTF-16 text has zero bytes between its letters and does not match, and so goes back
    // unchanged.
    const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(bytes.left(200)));
    // After a conversion the declaration in the text still names the old encoding; `converted` is
    // how the caller knows that the bytes are now UTF-8.
    if (!m.hasMatch() || !westernSingleByte.match(m.captured(1)).hasMatch())
        return bytes;
    *converted = true;
    // Every byte is one character: a definition in a single-byte encoding
    // holds no UTF-8 sequence to guess at.
    return Cp1252Codec::decodeStrict(bytes).toUtf8();
}

QString xmlReaderText(const char *readerText)
{
    // The reader's texts, one per refusal it knows.
    static const struct {
        // Compared whole and case-sensitively, so an entry must repeat the reader's wording to the
        // letter.
        const char *english;
        const char *french;
    } texts[] = {
        {"File was not found", "fichier introuvable"},
        {"Error reading from file/stream", "erreur de lecture du fichier"},
        {"Could not allocate memory", "mémoire insuffisante"},
        {"Internal error occurred", "erreur interne du lecteur XML"},
        {"Could not determine tag type", "balise de type inconnu"},
        {"Error parsing document declaration/processing instruction",
         "déclaration du document ou instruction de traitement mal formée"},
        {"Error parsing comment", "commentaire mal formé"},
        {"Error parsing CDATA section", "section CDATA mal formée"},
        {"Error parsing document type declaration", "déclaration de type de document mal formée"},
        {"Error parsing PCDATA section", "texte mal formé"},
        {"Error parsing start element tag", "balise ouvrante mal formée"},
        {"Error parsing element attribute", "attribut mal formé"},
        {"Error parsing end element tag", "balise fermante mal formée"},
        {"Start-end tags mismatch", "balises ouvrante et fermante différentes"},
        {"Unable to append nodes: root is not an element or document", "nœud racine invalide"},
        {"No document element found", "aucun élément racine"},
    };
    const QString text = QString::fromUtf8(readerText);
    for (const auto &t : texts)
        if (text == QLatin1String(t.english))
            return QString::fromUtf8(t.french);
    return text;
}

QString invalidXmlMessage(const char *readerText, qint64 offset)
{
    return QStringLiteral("Fichier XML invalide : %1 (position %2)")
        .arg(xmlReaderText(readerText))
        .arg(offset);
}

} // namespace zelmo
