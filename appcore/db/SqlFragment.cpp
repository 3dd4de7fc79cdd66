#include "appcore/db/SqlFragment.h"

#include <QRegularExpression>
#include <QStringList>

namespace zelmo::db
{

SqlFragment SqlFragment::integerList(const QVector<qint64> &keys)
{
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
    // A plain name means what the server makes of it unquoted: folded to
    // lower case. Quoting that form keeps reserved words ("user", "order")
    // usable; any other name is quoted exactly as given.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    QStringList parts;
    for (QString part : name.split(QLatin1Char('.'))) {
        if (plain.match(part).hasMatch())
            part = part.toLower();
        part.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        parts << QLatin1Char('"') + part + QLatin1Char('"');
    }
    return SqlFragment(parts.join(QLatin1Char('.')));
}

SqlFragment SqlFragment::trusted(const QString &programText)
{
    return SqlFragment(programText);
}

} // namespace zelmo::db
