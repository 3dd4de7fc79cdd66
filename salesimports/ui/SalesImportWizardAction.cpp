/*
 * Ties the action "aImportVentes" to a factory for the sales import window; the factory holds `dm`
 * by reference, so `dm` must outlive the registration.
 */
#include "salesimports/ui/SalesImportWizardAction.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/services/WindowActions.h"
#include "salesimports/ui/TFImportVentes.h"

namespace zelmo::salesimports
{

void registerSalesImportWizard(TDM &dm)
{
    ui::registerWindowAction<TFImportVentes>(dm, QStringLiteral("aImportVentes"),
                                             [&dm] { return new TFImportVentes(dm); });
}

} // namespace zelmo::salesimports
