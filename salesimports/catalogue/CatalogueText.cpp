/*
 * Stateless helpers that prepare field texts and codes for the catalogue: removing quotes,
 * normalising ISRCs, escaping code list entries and enforcing column widths. A descriptive text
 * may be shortened by cutToWidth, whereas wholeCode throws on a code that does not fit.
 */
#include "salesimports/catalogue/CatalogueText.h"

#include <stdexcept>

namespace zelmo::salesimports
{

namespace
{

bool isBlankOrControl(QChar c)
{
    // Covers the space, tab and line breaks; a no-break space (160) is kept.
    return c.unicode() <= 32;
}

} // namespace

QString UnquoteField(const QString &text)
{
    // The size test matters for a lone quote, which both starts and ends with one.
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return text;
    qsizetype begin = 1;
    qsizetype end = text.size() - 1;
    // Both loops stop where begin meets end, so quotes around nothing but blanks give an empty
    // text.
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString CleanIsrc(const QString &text)
{
    // Upper-casing comes before the filter, which would otherwise drop lower-case letters:
    // "fr-z03-14-00123" becomes "FRZ031400123".
    const QString upper = UnquoteField(text).toUpper();
    QString clean;
    clean.reserve(upper.size());
    for (QChar c : upper) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z'))
            clean.append(c);
    }
    return clean;
}

QString codeEntry(const QString &type, const QString &code)
{
    QString escaped = code;
    // With type "UPC", the code "12:3,4" becomes "UPC:12\:3\,4".
    escaped.replace(QLatin1Char(','), QStringLiteral("\\,"));
    escaped.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return type + QLatin1Char(':') + escaped;
}

QString cutToWidth(const QString &text, int width, bool *cut)
{
    const bool longer = text.size() > width;
    if (cut)
        *cut = longer;
    return longer ? text.left(width) : text;
}

QString wholeCode(const QString &code, int width, const QString &what)
{
    if (code.size() > width)
        throw std::runtime_error(QStringLiteral("%1 trop long (%2 caractères au plus) : %3")
                                     .arg(what, QString::number(width), code)
                                     .toStdString());
    return code;
}

} // namespace zelmo::salesimports
