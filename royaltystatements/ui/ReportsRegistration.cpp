#include "royaltystatements/ui/ReportsRegistration.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "royaltystatements/ui/TFImprimeComptes.h"

namespace zelmo::royaltystatements
{

void registerStatementReports(TDM &dm)
{
    ui::registerMainAction(QStringLiteral("aImprimeComptes"), [&dm](ui::MdiArea &, QWidget *parent) {
        if (!dm.requireConnection())
            return;
        auto *window = new TFImprimeComptes(dm.PgConnection1(), dm.values().WorkingDir, parent);
        try {
            window->ShowReport();
        } catch (...) {
            delete window;
            throw;
        }
    });
}

} // namespace zelmo::royaltystatements
