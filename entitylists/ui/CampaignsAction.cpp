/*
 * Links the action name to a factory that takes the card context from dm when it runs, so dm must
 * outlive the registration.
 */
#include "entitylists/ui/CampaignsAction.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/services/WindowActions.h"
#include "entitylists/ui/TFCampagnesPubs.h"

namespace zelmo::entitylists
{

void registerCampaignsWindow(TDM &dm)
{
    ui::registerWindowAction<TFCampagnesPubs>(dm, QStringLiteral("aCampagnesPubs"),
                                              [&dm] { return new TFCampagnesPubs(CardContext::of(dm)); });
}

} // namespace zelmo::entitylists
