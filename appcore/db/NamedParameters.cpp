#include "appcore/db/NamedParameters.h"

namespace zelmo::db
{

namespace
{

bool isIdentStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

bool isIdentChar(QChar c)
{
    return c == QLatin1Char('_') || c == QLatin1Char('$') || c.isLetterOrNumber();
}

// Length of the part of `s` from `i` that the markers must not be looked
// for in (a literal, quoted identifier, comment or dollar-quoted body), or 0.
int skippedLength(const QString &s, int i)
{
    const int n = s.size();
    const QChar c = s[i];
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        int j = i + 2;
        while (j < n && s[j] != QLatin1Char('\n'))
            ++j;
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
                             !(i > 1 && isIdentChar(s[i - 2]));
        int j = i + 1;
        while (j < n) {
            if (escapes && s[j] == QLatin1Char('\\')) {
                j += 2;
                continue;
            }
            if (s[j] == c) {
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
    if (c == QLatin1Char('$') && !(i > 0 && isIdentChar(s[i - 1]))) {
        // $$ or $tag$ opens a dollar-quoted body; $1 is a positional parameter.
        int j = i + 1;
        if (j < n && isIdentStart(s[j])) {
            while (j < n && isIdentChar(s[j]) && s[j] != QLatin1Char('$'))
                ++j;
        }
        if (j < n && s[j] == QLatin1Char('$')) {
            const QString tag = s.mid(i, j + 1 - i);
            const int end = s.indexOf(tag, j + 1);
            return (end < 0 ? n : end + tag.size()) - i;
        }
    }
    return 0;
}

// Calls `onMarker(start, nameLength)` for each `marker` followed by a name
// outside skipped parts, where `accept(start)` agrees; copies the rest.
template <typename Accept, typename OnMarker>
QString replaceMarkers(const QString &sql, QChar marker, Accept accept, OnMarker onMarker)
{
    QString out;
    out.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const int skip = skippedLength(sql, i);
        if (skip > 0) {
            out += QStringView(sql).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql[i];
        if (c == marker && i + 1 < n && isIdentStart(sql[i + 1]) && accept(i)) {
            int j = i + 2;
            while (j < n && isIdentChar(sql[j]) && sql[j] != QLatin1Char('$'))
                ++j;
            out += onMarker(sql.mid(i + 1, j - i - 1));
            i = j;
            continue;
        }
        if (c == marker) {
            // A run of markers ("::", "&&") is an operator: copy it whole so
            // its last character is not taken for a marker.
            int j = i;
            while (j < n && sql[j] == marker)
                ++j;
            if (j - i > 1) {
                out += QStringView(sql).mid(i, j - i);
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

ParsedStatement rewriteNamedParameters(const QString &sql)
{
    ParsedStatement parsed;
    auto noPrecedingColon = [&](int i) { return !(i > 0 && sql[i - 1] == QLatin1Char(':')); };
    parsed.text = replaceMarkers(sql, QLatin1Char(':'), noPrecedingColon, [&](const QString &name) {
        const QString key = name.toLower();
        int index = parsed.names.indexOf(key);
        if (index < 0) {
            parsed.names << key;
            index = parsed.names.size() - 1;
        }
        return QStringLiteral("$") + QString::number(index + 1);
    });
    return parsed;
}

QString expandMacros(const QString &sql, const QHash<QString, SqlFragment> &macros)
{
    if (macros.isEmpty())
        return sql;
    auto noPrecedingAmp = [&](int i) { return !(i > 0 && sql[i - 1] == QLatin1Char('&')); };
    return replaceMarkers(sql, QLatin1Char('&'), noPrecedingAmp, [&](const QString &name) {
        const auto it = macros.constFind(name.toLower());
        return it == macros.constEnd() ? QLatin1Char('&') + name : it->text();
    });
}

} // namespace zelmo::db
