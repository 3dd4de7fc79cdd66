/*
 * Turns a role name into a quoted SQL identifier: Compta becomes "compta", Mon Role keeps its
 * case, and a"b becomes "a""b".
 */
#include "appcore/startup/RoleName.h"

#include <QRegularExpression>

namespace zelmo
{

QString quotedRoleName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    QString n = plain.match(name).hasMatch() ? name.toLower() : name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace zelmo
