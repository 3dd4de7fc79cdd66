#include "salesimports/ui/SalesImportsRegistration.h"

#include "appcore/startup/TDM.h"
#include "salesimports/ui/SalesImportWizardAction.h"
#include "salesimports/ui/CatalogueImportActions.h"
#include "salesimports/ui/MatchingActions.h"

namespace zelmo::salesimports
{

void registerSalesImports(TDM &dm)
{
    registerSalesImportWizard(dm);
    registerCatalogueImportActions(dm);
    registerMatchingActions(dm);
}

} // namespace zelmo::salesimports
