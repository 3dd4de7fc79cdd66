/*
 * Creates the SQL console from the launch context and shows it in the MDI area.
 */
#include "sqladmin/ui/SqlConsoleLaunch.h"

#include "appcore/ui/widgets/MdiArea.h"
#include "sqladmin/ui/TFRequeteSQL.h"

namespace zelmo::sqladmin
{

TFRequeteSQL *openSqlConsole(ui::MdiArea &area, const QueryToolContext &context)
{
    // The connection is dereferenced, so it must be set. An exception here leaves the area
    // untouched.
    auto *window = TFRequeteSQL::CreateMDI(&area, *context.connection, context.doubleClick, context.lookupSql,
                                           QStringLiteral("FRequeteSQL"), context.officialPrefix,
                                           context.singleQuery, context.queriesFolder);
    area.addWindow(window);
    window->show();
    return window;
}

} // namespace zelmo::sqladmin
