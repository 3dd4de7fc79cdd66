/*
 * Single entry point that runs the module's four registration steps in sequence, handing the TDM
 * reference only to the wizard step and to the workbooks and reports step.
 */
#include "royaltystatements/ui/RoyaltyStatementsRegistration.h"

#include "appcore/startup/TDM.h"
#include "royaltystatements/ui/StatementProductionRegistration.h"
#include "royaltystatements/ui/StatementWizardRegistration.h"
#include "royaltystatements/ui/StatementWorkbooksRegistration.h"
#include "royaltystatements/ui/TaskSchedulerRegistration.h"

namespace zelmo::royaltystatements
{

void installRoyaltyStatements(TDM &dm)
{
    registerTaskScheduler();
    registerStatementWizard(dm);
    registerStatementProduction();
    registerStatementWorkbooksAndReports(dm);
}

} // namespace zelmo::royaltystatements
