#include "appcore/startup/StartupAudit.h"

namespace zelmo
{

bool isAuditedAtStartup(const QString &tableName)
{
    // `secretkey` holds the key of the stored passwords, which no log may copy.
    if (tableName == QLatin1String("debug") || tableName == QLatin1String("pays") ||
        tableName == QLatin1String("sprd") || tableName == QLatin1String("secretkey"))
        return false;
    return !tableName.startsWith(QLatin1String("tmp"));
}

} // namespace zelmo
