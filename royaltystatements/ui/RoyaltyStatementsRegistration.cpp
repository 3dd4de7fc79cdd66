#include "royaltystatements/ui/RoyaltyStatementsRegistration.h"

#include "appcore/startup/TDM.h"
#include "royaltystatements/ui/TaskSchedulerRegistration.h"

namespace zelmo::royaltystatements
{

void installRoyaltyStatements(TDM &dm)
{
    (void)dm;
    registerTaskScheduler();
}

} // namespace zelmo::royaltystatements
