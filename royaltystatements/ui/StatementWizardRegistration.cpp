/*
 * Binds the window action to a factory that builds a new TFDecomptes from the data module's main
 * connection, run factory, developer flag and code reload; its lambdas hold dm by reference, so dm
 * must outlive the action and the windows it opens.
 */
#include "royaltystatements/ui/StatementWizardRegistration.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/services/WindowActions.h"
#include "royaltystatements/run/StatementRunFactory.h"
#include "royaltystatements/ui/TFDecomptes.h"

namespace zelmo::royaltystatements
{

void registerStatementWizard(TDM &dm)
{
    ui::registerWindowAction<TFDecomptes>(dm, QStringLiteral("aStatements"), [&dm] {
        StatementWizardContext context;
        context.connection = &dm.PgConnection1();
        context.makeRun = [&dm](QObject *parent) { return makeStatementRun(dm, parent); };
        context.developerMode = dm.values().DeveloperMode;
        context.reloadStatementsCode = [&dm] { return dm.ReloadStatementsCode(); };
        return new TFDecomptes(std::move(context));
    });
}

} // namespace zelmo::royaltystatements
