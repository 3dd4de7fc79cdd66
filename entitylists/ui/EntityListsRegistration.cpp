/*
 * Connects the record cards, the list actions and the campaigns window to the application's TDM in
 * a single call.
 */
#include "entitylists/ui/EntityListsRegistration.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/TFMain.h"
#include "entitylists/ui/CampaignsAction.h"
#include "entitylists/ui/EntityListActions.h"
#include "entitylists/ui/RecordCardRegistration.h"
#include "entitylists/ui/TfrmSmartList.h"

namespace zelmo::entitylists
{

void registerEntityLists(TDM &dm)
{
    // The list frame's developer switch is read once, at start.
    readSmartListDeveloperFlag();
    // Both lambdas run later: `dm` is held by reference and must outlive them, and a null FMain
    // gives a null area.
    registerRecordCards([&dm] { return CardContext::of(dm); },
                        []() -> ui::MdiArea * { return FMain ? FMain->mdiArea() : nullptr; });
    registerEntityListActions(dm);
    registerCampaignsWindow(dm);
}

} // namespace zelmo::entitylists
