/*
 * Hands one TDM to the six registration functions of the subsystem in turn, so that a single call
 * hooks them all up; a further registration function takes effect here only once it is added to
 * this list.
 */
#include "salesimports/ui/SalesImportsRegistration.h"

#include "appcore/startup/TDM.h"
#include "salesimports/ui/CatalogueImportActions.h"
#include "salesimports/ui/IdentificationDialogsRegistration.h"
#include "salesimports/ui/ImportsListRegistration.h"
#include "salesimports/ui/MatchingActions.h"
#include "salesimports/ui/SalesImportWizardAction.h"
#include "salesimports/ui/SppfDeclarationRegistration.h"

namespace zelmo::salesimports
{

void registerSalesImports(TDM &dm)
{
    registerSalesImportWizard(dm);
    registerCatalogueImportActions(dm);
    registerSppfDeclaration(dm);
    registerMatchingActions(dm);
    registerImportsList(dm);
    registerIdentificationDialogs(dm);
}

} // namespace zelmo::salesimports
