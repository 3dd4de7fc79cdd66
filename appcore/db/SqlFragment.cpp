/*
 * Builds the pieces of SQL that go into a statement as plain text: numbers are printed from
 * qint64, and names pass through identifierPart, which does the quoting for dotted names too.
 */
#include "appcore/db/SqlFragment.h"

#include <QStringList>

namespace zelmo::db
{

SqlFragment SqlFragment::integerList(const QVector<qint64> &keys)
{
    // IN () is a syntax error in PostgreSQL, while IN (NULL) parses and matches no row.
    if (keys.isEmpty())
        return SqlFragment(QStringLiteral("NULL"));
    QStringList parts;
    parts.reserve(keys.size());
    for (qint64 k : keys)
        parts << QString::number(k);
    return SqlFragment(parts.join(QLatin1Char(',')));
}

SqlFragment SqlFragment::integer(qint64 value)
{
    return SqlFragment(QString::number(value));
}

SqlFragment SqlFragment::identifier(const QString &name)
{
    // Always quoted, like quote_ident: a reserved word ("user", "order")
    // stays usable and the name means exactly what it says.
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('.')))
        parts << identifierPart(part).text();
    return SqlFragment(parts.join(QLatin1Char('.')));
}

SqlFragment SqlFragment::identifierPart(const QString &name)
{
    QString quoted = name;
    // Doubling keeps an inner quote part of the name: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return SqlFragment(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

SqlFragment SqlFragment::trusted(const QString &programText)
{
    return SqlFragment(programText);
}

} // namespace zelmo::db
