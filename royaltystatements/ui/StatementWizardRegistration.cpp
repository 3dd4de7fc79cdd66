#include "royaltystatements/ui/StatementWizardRegistration.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/services/SingleInstanceForm.h"
#include "royaltystatements/run/StatementRunFactory.h"
#include "royaltystatements/ui/TFDecomptes.h"

namespace zelmo::royaltystatements
{

void registerStatementWizard(TDM &dm)
{
    ui::registerMainAction(QStringLiteral("aStatements"), [&dm](ui::MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        ui::OpenSingleInstanceForm(
            area, TFDecomptes::staticMetaObject,
            ui::listMultiInstances(dm.globalTables().config(QStringLiteral("listmultiinstances"))), [&dm] {
                StatementWizardContext context;
                context.connection = &dm.PgConnection1();
                context.makeRun = [&dm](QObject *parent) { return makeStatementRun(dm, parent); };
                context.developerMode = dm.values().DeveloperMode;
                context.reloadStatementsCode = [&dm] { return dm.ReloadStatementsCode(); };
                return new TFDecomptes(std::move(context));
            });
    });
}

} // namespace zelmo::royaltystatements
