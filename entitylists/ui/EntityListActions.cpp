/*
 * Registers the list windows as actions through one template, which pairs an action name with a
 * factory for the window type.
 */
#include "entitylists/ui/EntityListActions.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/services/WindowActions.h"
#include "entitylists/ui/TFListeAd.h"
#include "entitylists/ui/TFListeBeneficiaires.h"
#include "entitylists/ui/TFListeContrats.h"
#include "entitylists/ui/TFListeProjets.h"
#include "entitylists/ui/TFListeSupports.h"
#include "entitylists/ui/TFListeTitres.h"
#include "entitylists/ui/TFListeVentes.h"

namespace zelmo::entitylists
{

namespace
{
template <class Window> void registerList(TDM &dm, const char *action)
{
    // The factory holds dm by reference and takes the card context from it when it runs, so dm
    // must outlive the registrations.
    ui::registerWindowAction<Window>(dm, QString::fromLatin1(action),
                                     [&dm] { return new Window(CardContext::of(dm)); });
}
} // namespace

void registerEntityListActions(TDM &dm)
{
    // Names are passed on exactly as spelled, including the capital A that begins AListeContrats.
    registerList<TFListeTitres>(dm, "aListeTitres");
    registerList<TFListeSupports>(dm, "aListeSupports");
    registerList<TFListeAd>(dm, "aListeAD");
    registerList<TFListeProjets>(dm, "aListeProjets");
    registerList<TFListeContrats>(dm, "AListeContrats");
    registerList<TFListeBeneficiaires>(dm, "aListeBenef");
    registerList<TFListeVentes>(dm, "aListeVentes");
}

} // namespace zelmo::entitylists
