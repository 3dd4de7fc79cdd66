/*
 * Provides small text helpers for padding, joining, accent folding, escaping and column naming.
 * Those that return text build a new string and leave their input alone, while AppendWithSeparator
 * changes its first argument in place. Accent folding and both escapers make one pass over the
 * characters, so what they insert is never processed again. The two padding routines share one
 * helper that also cuts.
 */
#include "appcore/core/TextRoutines.h"

#include <algorithm>

namespace zelmo
{

namespace
{

// An inclusive range of code units sharing one replacement; a single letter has first equal to
// last. The replacement may be longer than one letter and must be Latin-1, since StripAccents
// appends it as such.
struct Folding {
    char16_t first;
    char16_t last;
    const char *folded;
};

// Accented Latin letters and what they fold to; anything else is copied.
constexpr Folding AccentFoldings[] = {
    {0xC0, 0xC0, "A"},   {0xC2, 0xC5, "A"},    {0xC6, 0xC6, "AE"},   {0xC7, 0xC7, "C"},   {0xC8, 0xCB, "E"},
    {0xCC, 0xCC, "I"},   {0xCE, 0xCF, "I"},    {0xD0, 0xD0, "D"},    {0xD1, 0xD1, "N"},   {0xD2, 0xD2, "O"},
    {0xD4, 0xD6, "O"},   {0xD8, 0xD8, "O"},    {0xD9, 0xD9, "U"},    {0xDB, 0xDC, "U"},   {0xDD, 0xDD, "Y"},
    {0xE0, 0xE0, "a"},   {0xE2, 0xE5, "a"},    {0xE6, 0xE6, "ae"},   {0xE7, 0xE7, "c"},   {0xE8, 0xEB, "e"},
    {0xEC, 0xEC, "i"},   {0xEE, 0xEF, "i"},    {0xF0, 0xF0, "d"},    {0xF1, 0xF1, "n"},   {0xF2, 0xF2, "o"},
    {0xF4, 0xF6, "o"},   {0xF8, 0xF8, "o"},    {0xF9, 0xF9, "u"},    {0xFB, 0xFC, "u"},   {0xFD, 0xFD, "y"},
    {0xFF, 0xFF, "y"},   {0x152, 0x152, "OE"}, {0x153, 0x153, "oe"}, {0x160, 0x160, "S"}, {0x161, 0x161, "s"},
    {0x176, 0x176, "Y"}, {0x177, 0x177, "y"},  {0x178, 0x178, "Y"},  {0x17D, 0x17D, "Z"}, {0x17E, 0x17E, "z"},
};

const char *foldedLatin(char16_t c)
{
    // These bounds match the lowest and highest entries of the table, so an entry added outside
    // them would never be found unless they are widened too.
    if (c < 0xC0 || c > 0x17E)
        return nullptr;
    for (const Folding &f : AccentFoldings) {
        if (c >= f.first && c <= f.last)
            return f.folded;
    }
    return nullptr;
}

QString cutOrPad(const QString &text, QChar pad, int length, bool padLeft)
{
    if (length <= 0)
        return QString();
    // The start of the text is kept whichever side is padded: "12345" cut to 3 gives "123".
    if (text.size() >= length)
        return text.left(length);
    // One text of the final length, the padding already in place.
    QString out(length, pad);
    // The text is shorter than length here, so the copy fits. For "42" padded with '0' to 5, the
    // left case starts at offset 3 and gives "00042", the right case gives "42000".
    std::copy(text.cbegin(), text.cend(), out.begin() + (padLeft ? length - text.size() : 0));
    return out;
}

} // namespace

bool StartsWithCase(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseSensitive);
}

QString RepeatChar(QChar c, int count)
{
    // A zero or negative count gives an empty text.
    return count > 0 ? QString(count, c) : QString();
}

QString PadLeftTo(const QString &text, QChar pad, int length)
{
    return cutOrPad(text, pad, length, true);
}

QString PadRightTo(const QString &text, QChar pad, int length)
{
    return cutOrPad(text, pad, length, false);
}

void AppendWithSeparator(QString &text, const QString &separator, const QString &item)
{
    // Only the existing text decides on the separator: an empty item added to "a" still brings
    // one, and an empty first item leaves nothing to separate from.
    if (!text.isEmpty())
        text += separator;
    text += item;
}

QString StripAccents(const QString &text)
{
    QString out;
    // Just a starting capacity: a ligature folds to two letters, as in "cœur" to "coeur", and the
    // string grows when needed.
    out.reserve(text.size());
    for (QChar c : text) {
        if (const char *folded = foldedLatin(c.unicode()))
            out += QLatin1String(folded);
        else
            out += c;
    }
    return out;
}

// Escapes the content only; the surrounding quotes are left to the caller. Characters beyond ASCII
// are copied as they are.
QString EscapeJsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case 8:
            out += QLatin1String("\\b");
            break;
        case 9:
            out += QLatin1String("\\t");
            break;
        case 10:
            out += QLatin1String("\\n");
            break;
        case 12:
            out += QLatin1String("\\f");
            break;
        case 13:
            out += QLatin1String("\\r");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            // Any other control character would make the JSON invalid (a
            // server refuses it), so it takes the \u form every reader knows.
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
            break;
        }
    }
    return out;
}

// Covers both quote characters, so the result fits element text and attribute values alike. Text
// that is already escaped is escaped again: "&lt;" becomes "&amp;lt;".
QString EscapeXmlText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QString SpreadsheetColumnName(int index)
{
    if (index < 0)
        return QStringLiteral("?");
    // Bijective base 26: the same letters as the two-letter rule up to ZZ
    // (701), and AAA onwards beyond it.
    QString out;
    // Widened before adding 1, so the largest int does not overflow.
    long long n = static_cast<long long>(index) + 1;
    while (n > 0) {
        // Taking 1 off first makes the digits run from A to Z with no zero. Index 27 starts with n
        // = 28, gives 'B' and leaves n = 1, which gives 'A': "AB".
        const int digit = static_cast<int>((n - 1) % 26);
        out.prepend(QChar(u'A' + digit));
        n = (n - 1) / 26;
    }
    return out;
}

} // namespace zelmo
