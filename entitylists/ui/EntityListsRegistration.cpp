#include "entitylists/ui/EntityListsRegistration.h"

#include "appcore/startup/TDM.h"

namespace zelmo::entitylists
{

void registerEntityLists(TDM &dm)
{
    (void)dm;
}

} // namespace zelmo::entitylists
