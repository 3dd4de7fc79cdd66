#include "entitylists/ui/EntityListsRegistration.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/TFMain.h"
#include "entitylists/ui/RecordCardRegistration.h"

namespace zelmo::entitylists
{

void registerEntityLists(TDM &dm)
{
    registerRecordCards([&dm] { return CardContext::of(dm); },
                        []() -> ui::MdiArea * { return FMain ? FMain->mdiArea() : nullptr; });
}

} // namespace zelmo::entitylists
