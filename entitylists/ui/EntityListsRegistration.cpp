#include "entitylists/ui/EntityListsRegistration.h"

#include "appcore/startup/TDM.h"
#include "entitylists/ui/TfrmSmartList.h"

namespace zelmo::entitylists
{

void registerEntityLists(TDM &dm)
{
    (void)dm;
    // The list frame's developer switch is read once, at start.
    readSmartListDeveloperFlag();
}

} // namespace zelmo::entitylists
