/*
 * Hooks the SQL tools into the application at startup: it registers the administration part, then
 * hands over callbacks that open the query catalogue and the SQL console when called.
 */
#include "sqladmin/ui/SqlAdminRegistration.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/QueryToolLaunch.h"
#include "sqladmin/ui/AdministrationRegistration.h"
#include "sqladmin/ui/QueryCatalogueLaunch.h"
#include "sqladmin/ui/SqlConsoleLaunch.h"

namespace zelmo::sqladmin
{

void registerSqlAdmin(TDM &dm)
{
    registerAdministration(dm);
    registerQueryCatalogue(
        [](ui::MdiArea &area, const QueryToolContext &context) { openQueryCatalogue(area, context); });
    registerSqlConsole(
        [](ui::MdiArea &area, const QueryToolContext &context) { openSqlConsole(area, context); });
}

} // namespace zelmo::sqladmin
