/*
 * Ties four main window actions to the import windows they open. The same template serves each of
 * them, so the entries differ in window class and action name alone.
 */
#include "salesimports/ui/CatalogueImportActions.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/services/WindowActions.h"
#include "salesimports/ui/SpreadsheetImportWindows.h"
#include "salesimports/ui/TFImportTitresBelieve.h"

namespace zelmo::salesimports
{

namespace
{

// The factory keeps a reference to dm and asks it for the connection when a window is made, so dm
// must outlive the action.
template <class Window> void registerWindow(TDM &dm, const char *action)
{
    ui::registerWindowAction<Window>(dm, QString::fromLatin1(action),
                                     [&dm] { return new Window(dm.PgConnection1()); });
}

} // namespace

void registerCatalogueImportActions(TDM &dm)
{
    registerWindow<TFImportTitresBelieve>(dm, "aImportTitresBelieve");
    registerWindow<TFImportTitres>(dm, "aImportTitres");
    registerWindow<TFImportTitresSppf>(dm, "aImportTitresSPPF");
    registerWindow<TFImportBeneficiaires>(dm, "aImportBenefSorvanel");
}

} // namespace zelmo::salesimports
