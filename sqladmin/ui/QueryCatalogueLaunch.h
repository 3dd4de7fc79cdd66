#pragma once

#include "appcore/ui/main/QueryToolLaunch.h"

namespace zelmo::sqladmin
{

class TFqelQueryEditor;

// Builds the query catalogue window from what the main window hands over:
// its connection, double-click routine, prefix, folder, extension and
// language; registers its lookups and fills its list of types.
TFqelQueryEditor *openQueryCatalogue(ui::MdiArea &area, const QueryToolContext &context);

} // namespace zelmo::sqladmin
