/*
 * Links three main window actions to the windows that manage correspondences for titles, releases
 * and countries, through one shared template.
 */
#include "salesimports/ui/MatchingActions.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/services/WindowActions.h"
#include "salesimports/ui/TFCorrespondancesPays.h"
#include "salesimports/ui/TFGestionCorrespondances.h"

namespace zelmo::salesimports
{

namespace
{

// The connection is fetched at each window's creation, through a reference to dm that must stay
// valid.
template <class Window> void registerWindow(TDM &dm, const char *action)
{
    ui::registerWindowAction<Window>(dm, QString::fromLatin1(action),
                                     [&dm] { return new Window(dm.PgConnection1()); });
}

} // namespace

void registerMatchingActions(TDM &dm)
{
    registerWindow<TFGestionCorrespondancesTitres>(dm, "aEditCorrespTitres");
    registerWindow<TFGestionCorrespondancesSupports>(dm, "aEditCorrespSupports");
    registerWindow<TFCorrespondancesPays>(dm, "aGestionCorrespondancesPays");
}

} // namespace zelmo::salesimports
