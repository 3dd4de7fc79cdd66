#include "salesimports/ui/MatchingActions.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/services/SingleInstanceForm.h"
#include "salesimports/ui/TFCorrespondancesPays.h"
#include "salesimports/ui/TFGestionCorrespondances.h"

namespace zelmo::salesimports
{

namespace
{

template <class Window> void registerWindow(TDM &dm, const char *action)
{
    ui::registerMainAction(QString::fromLatin1(action), [&dm](ui::MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        const bool several =
            ui::listMultiInstances(dm.globalTables().config(QStringLiteral("listmultiinstances")));
        ui::OpenSingleInstanceForm(area, Window::staticMetaObject, several,
                                   [&dm] { return new Window(dm.PgConnection1()); });
    });
}

} // namespace

void registerMatchingActions(TDM &dm)
{
    registerWindow<TFGestionCorrespondancesTitres>(dm, "aEditCorrespTitres");
    registerWindow<TFGestionCorrespondancesSupports>(dm, "aEditCorrespSupports");
    registerWindow<TFCorrespondancesPays>(dm, "aGestionCorrespondancesPays");
}

} // namespace zelmo::salesimports
