/*
 * Builds three services over the data module's own connection, helpers, values and interaction,
 * and passes each on as a unique_ptr, so no caller keeps them.
 */
#include "appcore/services/DataModuleServices.h"

#include "appcore/services/CodeCaches.h"
#include "appcore/services/FilterList.h"
#include "appcore/services/Translations.h"
#include "appcore/startup/TDM.h"

namespace zelmo
{

void installDataModuleServices(TDM &dm)
{
    dm.addService(std::make_unique<FilterList>(dm.helpers(), dm.values()));
    dm.addService(std::make_unique<Translations>(dm.PgConnection1(), dm.interaction()));
    dm.addService(std::make_unique<CodeCaches>(dm.PgConnection1(), dm.helpers()));
}

} // namespace zelmo
