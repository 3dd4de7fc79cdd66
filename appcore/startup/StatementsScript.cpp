#include "appcore/startup/StatementsScript.h"

namespace zelmo
{

QString statementsScriptName(const QString &statementsVersion)
{
    const QString name = statementsVersion.trimmed();
    if (name.isEmpty())
        return QStringLiteral("decomptes-1.0.sql");
    // The value is shared by every workstation through the database: only a
    // file beside the program may be loaded.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QChar(0)))
        return QString();
    return name;
}

} // namespace zelmo
