/*
 * Rewrites markers in SQL text in one left-to-right pass, leaving alone the stretches that
 * inertSqlLength reports. One scanner serves both `:name` and `&name`; the callers differ in
 * marker character and replacement. Replacement text goes straight to the output and is not
 * scanned again, so a macro inside a fragment stays as it is, while a `:name` inside one becomes a
 * parameter if expansion runs first.
 */
#include "appcore/db/NamedParameters.h"

#include "appcore/db/SqlLexing.h"

namespace zelmo::db
{

namespace
{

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
        const int skip = inertSqlLength(sql, i);
        if (skip > 0) {
            out += QStringView(sql).mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql[i];
        if (c == marker && i + 1 < n && isSqlIdentifierStart(sql[i + 1]) && accept(i)) {
            int j = i + 2;
            // A `$` ends the name: `:a$b` yields the name `a`, and `$b` is then copied as plain
            // text.
            while (j < n && isSqlIdentifierChar(sql[j]) && sql[j] != QLatin1Char('$'))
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
        // The position of a name in `names` fixes its number, so `:b + :A + :B` becomes `$1 + $2 +
        // $1` with the names b, a.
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
        // Only the lookup is lower-cased; a name with no fragment goes back with its `&` and its
        // own spelling.
        return it == macros.constEnd() ? QLatin1Char('&') + name : it->text();
    });
}

} // namespace zelmo::db
