/*
 * Registers a main-window action that checks the connection, reads the multi-instance flag at each
 * trigger, and then opens or reactivates the window.
 */
#include "appcore/ui/services/WindowActions.h"

#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/services/SingleInstanceForm.h"

namespace zelmo::ui
{

void registerWindowAction(TDM &dm, const QString &actionName, const QMetaObject &windowClass,
                          std::function<QWidget *()> create)
{
    // `dm` and `windowClass` are captured by reference and must outlive the action, as a
    // staticMetaObject does; `create` is copied.
    registerMainAction(actionName, [&dm, &windowClass, create](MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        OpenSingleInstanceForm(
            area, windowClass,
            listMultiInstances(dm.globalTables().config(QStringLiteral("listmultiinstances"))), create);
    });
}

} // namespace zelmo::ui
