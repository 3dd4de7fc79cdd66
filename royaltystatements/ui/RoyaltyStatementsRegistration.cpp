#include "royaltystatements/ui/RoyaltyStatementsRegistration.h"

#include "appcore/startup/TDM.h"

namespace zelmo::royaltystatements
{

void installRoyaltyStatements(TDM &dm)
{
    (void)dm;
}

} // namespace zelmo::royaltystatements
