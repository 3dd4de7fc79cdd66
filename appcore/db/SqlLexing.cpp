/*
 * Tells a scanner of SQL text which stretches to step over without looking inside. The scanner
 * asks at its current position: a length above 0 is a jump, 0 means ordinary text. Nothing is
 * remembered between calls, and the checks look back at most two characters.
 */
#include "appcore/db/SqlLexing.h"

namespace zelmo::db
{

bool isSqlIdentifierStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

bool isSqlIdentifierChar(QChar c)
{
    return c == QLatin1Char('_') || c == QLatin1Char('$') || c.isLetterOrNumber();
}

// `i` must be a valid index, and not inside a literal: asked there, the closing quote would look
// like an opening one.
int inertSqlLength(const QString &s, int i)
{
    const int n = s.size();
    const QChar c = s[i];
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        int j = i + 2;
        while (j < n && s[j] != QLatin1Char('\n'))
            ++j;
        // The newline is not counted, so the scanner still meets it.
        return j - i;
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        // Block comments nest in PostgreSQL.
        int depth = 1;
        int j = i + 2;
        while (j < n && depth > 0) {
            if (s[j] == QLatin1Char('/') && j + 1 < n && s[j + 1] == QLatin1Char('*')) {
                ++depth;
                j += 2;
            } else if (s[j] == QLatin1Char('*') && j + 1 < n && s[j + 1] == QLatin1Char('/')) {
                --depth;
                j += 2;
            } else {
                ++j;
            }
        }
        return j - i;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // E'...' (not part of a longer word) takes backslash escapes.
        const bool escapes = c == QLatin1Char('\'') && i > 0 &&
                             (s[i - 1] == QLatin1Char('E') || s[i - 1] == QLatin1Char('e')) &&
                             !(i > 1 && isSqlIdentifierChar(s[i - 2]));
        int j = i + 1;
        while (j < n) {
            // In E'a\'b' the pair \' is skipped, so that quote does not close the literal. A
            // backslash as the last character moves j past n, which the final n - i absorbs.
            if (escapes && s[j] == QLatin1Char('\\')) {
                j += 2;
                continue;
            }
            if (s[j] == c) {
                // A doubled quote is one quote inside the text: 'it''s' is a single literal of 7
                // characters.
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
        return n - i;
    }
    if (c == QLatin1Char('$') && !(i > 0 && isSqlIdentifierChar(s[i - 1]))) {
        // $$ or $tag$ opens a dollar-quoted body; $1 is a positional parameter.
        int j = i + 1;
        if (j < n && isSqlIdentifierStart(s[j])) {
            while (j < n && isSqlIdentifierChar(s[j]) && s[j] != QLatin1Char('$'))
                ++j;
        }
        if (j < n && s[j] == QLatin1Char('$')) {
            const QString tag = s.mid(i, j + 1 - i);
            // The tag includes both dollars, so $a$ x $b$ y $a$ ends at the second $a$.
            const int end = s.indexOf(tag, j + 1);
            return (end < 0 ? n : end + tag.size()) - i;
        }
    }
    return 0;
}

} // namespace zelmo::db
