/*
 * Picks one numbered field out of a line in a single pass, counting separators and copying
 * characters only while the counter equals n. The two backslash variants share extractEscaped()
 * and differ only in their separator test; icwq() follows quotes instead, and TextAfterNthChar()
 * simply searches.
 */
#include "appcore/core/FieldExtraction.h"

#include "appcore/core/LenientNumbers.h"

namespace zelmo
{

namespace
{

// With a comma as separator, the text a\,b,c gives "a,b" as field 1 and "c" as field 2.
template <typename IsSeparator> QString extractEscaped(const QString &text, int n, IsSeparator isSeparator)
{
    QString result;
    if (text.isEmpty() || n < 1)
        return result;
    int field = 1;
    bool escaped = false;
    for (QChar c : text) {
        if (escaped) {
            escaped = false;
            if (field == n) {
                if (!isSeparator(c))
                    result += QLatin1Char('\\');
                result += c;
            }
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (isSeparator(c)) {
            if (++field > n)
                break;
        } else if (field == n) {
            result += c;
        }
    }
    return result;
}

} // namespace

QString ExtractEscapedField(const QString &text, int n, QChar separator)
{
    return extractEscaped(text, n, [separator](QChar c) { return c == separator; });
}

QString ExtractEscapedFieldMulti(const QString &text, int n, const QString &separators)
{
    QString set = separators;
    if (set.size() == 3 && set.at(0) == QLatin1Char('$')) {
        // Bad hexadecimal digits give 0, so a set such as "$zz" stays three ordinary separators.
        const int code = StrToIntOrZero(set);
        if (code >= 1)
            set = QString(QChar(static_cast<char16_t>(code)));
    }
    return extractEscaped(text, n, [&set](QChar c) { return set.contains(c); });
}

QString icwq(const QString &text, int n, QChar separator, QChar quote)
{
    if (text.isEmpty())
        return QString();
    if (text.size() == 1)
        return text;
    QString result;
    int field = 1;
    int taken = 0;
    bool inQuotes = false;
    bool skip = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (skip) {
            skip = false;
            continue;
        }
        const QChar c = text.at(i);
        bool take = false;
        if (c == quote) {
            const bool last = i + 1 == size;
            const QChar next = last ? QChar() : text.at(i + 1);
            // `taken` counts the characters of the current field, wanted or not, so a quote opens
            // a quoted field only at its very start; later it is plain text.
            if (!inQuotes && taken == 0) {
                inQuotes = true;
            } else if (!inQuotes) {
                take = true;
                skip = !last && next == quote;
            } else if (last || next == separator) {
                inQuotes = false;
            } else {
                // A quote not followed by a separator or the end belongs to the field, a doubled
                // one once: "a""b",c gives a"b as field 1.
                take = true;
                skip = next == quote;
            }
        } else if (c == separator && !inQuotes) {
            ++field;
            taken = 0;
            if (field > n)
                return result;
        } else {
            take = true;
        }
        if (take) {
            ++taken;
            if (field == n)
                result += c;
        }
    }
    return result;
}

QString TextAfterNthChar(const QString &text, int n, QChar c)
{
    if (n < 1)
        return QString();
    qsizetype pos = -1;
    // Starting from -1 makes the first search begin at 0. For a;b;c and n = 2, pos becomes 1, then
    // 3, and "c" is returned.
    for (int i = 0; i < n; ++i) {
        pos = text.indexOf(c, pos + 1);
        if (pos < 0)
            return QString();
    }
    return text.mid(pos + 1);
}

} // namespace zelmo
