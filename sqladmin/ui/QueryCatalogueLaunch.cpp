/*
 * Opens a query editor in the MDI area from the caller's context. The lookups go in before the
 * types combo is prepared, and the window is shown once the area has it. context.connection is
 * dereferenced, so it must not be null.
 */
#include "sqladmin/ui/QueryCatalogueLaunch.h"

#include "appcore/ui/widgets/MdiArea.h"
#include "sqladmin/ui/TFqelQueryEditor.h"

namespace zelmo::sqladmin
{

TFqelQueryEditor *openQueryCatalogue(ui::MdiArea &area, const QueryToolContext &context)
{
    auto *window =
        new TFqelQueryEditor(nullptr, true, *context.connection, context.doubleClick, context.officialPrefix,
                             QString(), context.queriesFolder, context.defaultExtension, context.inEnglish);
    for (const QueryToolLookup &lookup : context.lookups)
        window->AddLookup(lookup.type, lookup.caption, lookup.sql);
    window->PrepareTypesCombo();
    area.addWindow(window);
    window->show();
    return window;
}

} // namespace zelmo::sqladmin
