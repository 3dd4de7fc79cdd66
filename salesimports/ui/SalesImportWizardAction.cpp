#include "salesimports/ui/SalesImportWizardAction.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/services/SingleInstanceForm.h"
#include "salesimports/ui/TFImportVentes.h"

namespace zelmo::salesimports
{

void registerSalesImportWizard(TDM &dm)
{
    ui::registerMainAction(QStringLiteral("aImportVentes"), [&dm](ui::MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        ui::OpenSingleInstanceForm(
            area, TFImportVentes::staticMetaObject,
            ui::listMultiInstances(dm.globalTables().config(QStringLiteral("listmultiinstances"))),
            [&dm] { return new TFImportVentes(dm); });
    });
}

} // namespace zelmo::salesimports
