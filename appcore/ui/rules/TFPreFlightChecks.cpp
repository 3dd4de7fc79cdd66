/*
 * A rule list window whose "list" actions fill the grid, built either on a given connection or on
 * the global data module's.
 */
#include "appcore/ui/rules/TFPreFlightChecks.h"

#include "appcore/db/DbError.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/startup/TDM.h"

namespace zelmo
{

namespace
{

db::Connection &dataModuleConnection()
{
    if (!DM)
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("Pas de module de données"));
    return DM->PgConnection1();
}

} // namespace

// The connection is fetched before the delegated constructor starts, so without a data module this
// throws before the window's widgets exist.
TFPreFlightChecks::TFPreFlightChecks(QWidget *AOwner, const QString &AFileName,
                                     TDoubleClickFunc ADoubleClickFunc)
    : TFPreFlightChecks(dataModuleConnection(), AFileName, std::move(ADoubleClickFunc), AOwner)
{
}

TFPreFlightChecks::TFPreFlightChecks(db::Connection &connection, const QString &AFileName,
                                     TDoubleClickFunc ADoubleClickFunc, QWidget *parent)
    : RuleListHost(connection, AFileName, std::move(ADoubleClickFunc), QStringLiteral("FPreFlightChecks"),
                   QStringLiteral("@TFPreFlightChecks.Caption"), QStringLiteral("Pre flight checks"), parent)
{
}

void TFPreFlightChecks::queryBotCte(TfrmQueryBot *, const QString &param, const QString &sql)
{
    // Other params are ignored without a message.
    if (param != QLatin1String("list"))
        return;
    try {
        listRows(sql);
    } catch (const db::DbError &e) {
        // A failing statement is shown with its SQL, and the grid keeps its earlier rows.
        QueryHelpers::showSqlError(userInteraction(), sql, e.message());
    }
}

} // namespace zelmo
