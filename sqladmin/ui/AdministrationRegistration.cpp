#include "sqladmin/ui/AdministrationRegistration.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/main/UnattendedBackup.h"
#include "appcore/ui/services/SingleInstanceForm.h"
#include "sqladmin/ui/TFBackup.h"
#include "sqladmin/ui/TFRestore.h"

namespace zelmo::sqladmin
{

namespace
{

// Nobody is at the screen: every message goes to the standard error output
// (the console interaction) while the backup runs.
class ConsoleDuringScope
{
public:
    ConsoleDuringScope() : m_previous(setUserInteraction(nullptr)) {}
    ~ConsoleDuringScope() { setUserInteraction(m_previous); }

private:
    UserInteraction *m_previous;
};

} // namespace

void registerAdministration(TDM &dm)
{
    ui::registerMainAction(QStringLiteral("aBackup"), [&dm](ui::MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        ui::OpenSingleInstanceForm(area, TFBackup::staticMetaObject, false,
                                   [&dm] { return new TFBackup(dm); });
    });
    ui::registerMainAction(QStringLiteral("aRestoreDB"), [&dm](ui::MdiArea &area, QWidget *) {
        if (!dm.requireConnection())
            return;
        ui::OpenSingleInstanceForm(area, TFRestore::staticMetaObject, false,
                                   [&dm] { return new TFRestore(dm); });
    });
    registerUnattendedBackup([&dm](const QString &fileName) {
        ConsoleDuringScope console;
        if (!dm.isConnected()) {
            userInteraction().showMessage(
                QStringLiteral("Sauvegarde impossible : pas de connexion à la base"));
            return false;
        }
        TFBackup window(dm);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        return window.DoBackup(fileName);
    });
}

} // namespace zelmo::sqladmin
