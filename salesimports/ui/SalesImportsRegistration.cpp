#include "salesimports/ui/SalesImportsRegistration.h"

#include "appcore/startup/TDM.h"
#include "salesimports/ui/SalesImportWizardAction.h"

namespace zelmo::salesimports
{

void registerSalesImports(TDM &dm)
{
    registerSalesImportWizard(dm);
}

} // namespace zelmo::salesimports
