#include "appcore/ui/main/ConnectionStatus.h"

#include "appcore/db/Connection.h"
#include "appcore/startup/StartupValues.h"

#include <libpq-fe.h>

namespace zelmo
{

QString mainWindowCaption(const StartupValues &values)
{
    return QStringLiteral("Zelmo*64 - Version ") + values.AppFullVersion + QStringLiteral(" [ ") +
           values.DbName.toUpper() + QStringLiteral(" @ ") + values.DbServer + QStringLiteral(" ] ");
}

QString serverVersionText(const db::Connection &connection)
{
    if (!connection.isOpen())
        return QString();
    const char *version = PQparameterStatus(connection.handle(), "server_version");
    // Packagers append their build ("15.4 (Debian 15.4-1)"): the number is what matters.
    return version ? QString::fromUtf8(version).section(QLatin1Char(' '), 0, 0) : QString();
}

bool connectionUsesTls(const db::Connection &connection)
{
    return connection.isOpen() && PQsslInUse(connection.handle()) == 1;
}

} // namespace zelmo
