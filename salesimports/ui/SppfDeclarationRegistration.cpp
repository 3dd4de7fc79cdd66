/*
 * Ties the action "aVentesSPPF" to the opening of its window; the handler holds `dm` by reference,
 * so `dm` must outlive it.
 */
#include "salesimports/ui/SppfDeclarationRegistration.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/services/SingleInstanceForm.h"
#include "salesimports/ui/TFVentesSPPF.h"

namespace zelmo::salesimports
{

void registerSppfDeclaration(TDM &dm)
{
    ui::registerMainAction(QStringLiteral("aVentesSPPF"), [&dm](ui::MdiArea &area, QWidget *) {
        // Checked first, so that no window is built without a connection.
        if (!dm.requireConnection())
            return;
        ui::OpenSingleInstanceForm(area, TFVentesSPPF::staticMetaObject, false,
                                   [&dm] { return new TFVentesSPPF(dm); });
    });
}

} // namespace zelmo::salesimports
