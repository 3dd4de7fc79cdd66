#include "appcore/startup/StartupAudit.h"

namespace zelmo
{

bool isAuditedAtStartup(const QString &tableName)
{
    if (tableName == QLatin1String("debug") || tableName == QLatin1String("pays") ||
        tableName == QLatin1String("sprd"))
        return false;
    return !tableName.startsWith(QLatin1String("tmp"));
}

} // namespace zelmo
