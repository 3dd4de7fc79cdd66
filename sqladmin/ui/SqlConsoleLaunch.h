#pragma once

#include "appcore/ui/main/QueryToolLaunch.h"

namespace zelmo::sqladmin
{

class TFRequeteSQL;

// The SQL console as an MDI child of the main window, from what the main
// window hands over: its connection, card and lookup routines, the prefix
// of its own queries, the query folder and, for the check actions, the
// query to open and run at once. Throws what the console's creation throws
// (a missing query file opens no window).
TFRequeteSQL *openSqlConsole(ui::MdiArea &area, const QueryToolContext &context);

} // namespace zelmo::sqladmin
