#include "entitylists/ui/CampaignsAction.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/services/SingleInstanceForm.h"
#include "entitylists/ui/TFCampagnesPubs.h"

namespace zelmo::entitylists
{

void registerCampaignsWindow(TDM &dm)
{
    ui::registerMainAction(QStringLiteral("aCampagnesPubs"), [&dm](ui::MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        ui::OpenSingleInstanceForm(
            area, TFCampagnesPubs::staticMetaObject,
            ui::listMultiInstances(dm.globalTables().config(QStringLiteral("listmultiinstances"))),
            [&dm] { return new TFCampagnesPubs(CardContext::of(dm)); });
    });
}

} // namespace zelmo::entitylists
