/*
 * Walks the script once and cuts it at semicolons outside comments, quotes and dollar-quoted
 * bodies. Each such construct is skipped whole by its own branch, so the semicolon test sees
 * top-level text only. `start` and `hasCode` carry the state of the current statement between
 * branches. An unclosed quote runs to the end of the script and is returned with the last
 * statement.
 */
#include "appcore/startup/SqlStatementSplitter.h"

namespace zelmo
{

namespace
{

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The tag of a dollar quote starting at `i` ("$$" or "$name$"), else empty.
QString dollarTag(const QString &s, qsizetype i)
{
    if (s.at(i) != QLatin1Char('$'))
        return QString();
    if (i > 0 && (isIdentChar(s.at(i - 1)) || s.at(i - 1) == QLatin1Char('$')))
        return QString(); // part of a name such as a$b, or a parameter $1
    // For "$fn$ BEGIN" at 0, `j` stops at 3 and the tag is "$fn$"; for "$$" it stops at 1 and the
    // tag is "$$".
    qsizetype j = i + 1;
    if (j < s.size() && s.at(j).isDigit())
        return QString();
    while (j < s.size() && isIdentChar(s.at(j)))
        ++j;
    if (j < s.size() && s.at(j) == QLatin1Char('$'))
        return s.mid(i, j - i + 1);
    return QString();
}

} // namespace

QStringList splitSqlStatements(const QString &script)
{
    QStringList out;
    qsizetype start = 0;
    bool hasCode = false;
    const qsizetype n = script.size();
    qsizetype i = 0;
    // In "a; ;b" the first call adds "a", the second finds no code and only moves `start` to 4,
    // and the last, with `end` 5, adds "b".
    auto flush = [&](qsizetype end) {
        if (hasCode)
            out << script.mid(start, end - start).trimmed();
        start = end + 1;
        hasCode = false;
    };
    while (i < n) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        // Comments never set `hasCode`, but they stay in the text of the statement they stand in.
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (script.at(i) == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (script.at(i) == QLatin1Char('*') && i + 1 < n &&
                           script.at(i + 1) == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            flush(i);
            ++i;
            continue;
        }
        if (!c.isSpace())
            hasCode = true;
        if (c == QLatin1Char('\'')) {
            // The E must stand alone: in nameE'...' it ends a word, so a backslash there escapes
            // nothing.
            const bool escapes =
                i > 0 && (script.at(i - 1) == QLatin1Char('E') || script.at(i - 1) == QLatin1Char('e')) &&
                (i < 2 || !isIdentChar(script.at(i - 2)));
            ++i;
            while (i < n) {
                if (escapes && script.at(i) == QLatin1Char('\\')) {
                    i += 2;
                    continue;
                }
                if (script.at(i) == QLatin1Char('\'')) {
                    // A doubled quote does not end the text: 'it''s; ok' is skipped whole.
                    if (i + 1 < n && script.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            ++i;
            while (i < n && script.at(i) != QLatin1Char('"'))
                ++i;
            ++i;
            continue;
        }
        if (c == QLatin1Char('$')) {
            const QString tag = dollarTag(script, i);
            if (!tag.isEmpty()) {
                // Only the same tag closes the body, so $$ inside $fn$...$fn$ ends nothing.
                const qsizetype end = script.indexOf(tag, i + tag.size());
                i = end < 0 ? n : end + tag.size();
                continue;
            }
        }
        ++i;
    }
    flush(n);
    return out;
}

} // namespace zelmo
