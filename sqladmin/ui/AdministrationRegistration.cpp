/*
 * Connects the administration features to the main window by registering callbacks: window
 * actions, dialogs, a version fetcher and an unattended backup. Nothing opens at registration;
 * each callback does its work when it is called. All of them hold the TDM by reference, so it must
 * outlive the registrations. The update and ticket callbacks load the deployment settings at each
 * call, while the backup and restore ones first check the database connection.
 */
#include "sqladmin/ui/AdministrationRegistration.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/net/DeploymentSettings.h"
#include "appcore/settings/UserConfig.h"
#include "appcore/startup/TDM.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/ui/dialogs/TFQelShowMessage.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/main/NewestVersion.h"
#include "appcore/ui/main/UnattendedBackup.h"
#include "appcore/ui/services/SingleInstanceForm.h"
#include "appcore/ui/services/WindowActions.h"
#include "sqladmin/UpdateCheck.h"
#include "sqladmin/ui/TFBackup.h"
#include "sqladmin/ui/TFConfiguration.h"
#include "sqladmin/ui/TFMantis.h"
#include "sqladmin/ui/TFRestore.h"
#include "sqladmin/ui/TFUpgradeApp.h"

#include <QDir>
#include <QStandardPaths>

namespace zelmo::sqladmin
{

namespace
{

// Nobody is at the screen: every message goes to the standard error output
// (the console interaction) while the backup runs, the data module's too.
class ConsoleDuringScope
{
public:
    // The members are initialised in the order of their declaration, so both previous interactions
    // are noted before the data module gets the console one.
    explicit ConsoleDuringScope(TDM &dm)
        : m_dm(dm), m_previous(setUserInteraction(nullptr)), m_previousOfDm(dm.interaction())
    {
        m_dm.setInteraction(consoleInteraction());
    }
    // Restores on every way out of the scope, early returns and exceptions included, in the
    // reverse order of the constructor.
    ~ConsoleDuringScope()
    {
        m_dm.setInteraction(m_previousOfDm);
        setUserInteraction(m_previous);
    }

private:
    TDM &m_dm;
    UserInteraction *m_previous;
    UserInteraction &m_previousOfDm;
};

// Installers downloaded by the update check: a per-user folder, the
// program folder being read-only.
QString downloadFolder()
{
    // The path is only composed here; UpgradeRun::run() creates the folder when there is something
    // to download.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("updates"));
}

void openUpdateDialog(TDM &dm, QWidget *mainWindow)
{
    const net::DeploymentSettings deployment = net::DeploymentSettings::load(dm.values().ProgramDir);
    // Without an address there is nothing to ask, so the user is told which setting is absent and
    // no dialog is built.
    if (deployment.updateUrl.isEmpty()) {
        userInteraction().showMessage(
            QStringLiteral("Aucune adresse de mise à jour n'est configurée (Zelmo.ini, [update] url)"),
            MessageKind::Warning);
        return;
    }
    TFUpgradeApp dialog(deployment.updateUrl, dm.values().AppVersion, deployment.httpsOptions(),
                        downloadFolder(), mainWindow);
    // exec() returns when the dialog is closed, so the dialog can live on the stack and the
    // temporaries passed to it are needed no longer than this function.
    dialog.exec();
}

void openTicketDialog(TDM &dm, QWidget *mainWindow)
{
    // The token is checked before the tracker's address: when both are absent, the user first
    // hears about the personal setting.
    const QString token = readUserConfig(QStringLiteral("MantisToken"));
    if (token.isEmpty()) {
        // The text carries a link in the formatted box's markup.
        ShowFormattedMessage(
            resourceString(QStringLiteral("Main"), QStringLiteral("Err_YouMustConfigureAMantisToken")));
        return;
    }
    const net::DeploymentSettings deployment = net::DeploymentSettings::load(dm.values().ProgramDir);
    if (deployment.trackerUrl.isEmpty()) {
        userInteraction().showMessage(
            QStringLiteral(
                "Aucune adresse de gestionnaire de tickets n'est configurée (Zelmo.ini, [tracker] url)"),
            MessageKind::Warning);
        return;
    }
    // The path brings its own leading slash, unlike the update address, to which "latest" is
    // appended directly.
    TFMantis dialog(mainWindow, deployment.trackerUrl + QStringLiteral("/api/rest/issues"), token,
                    QStringLiteral("Zelmo 7"), deployment.httpsOptions());
    dialog.exec();
}

} // namespace

void registerAdministration(TDM &dm)
{
    ui::registerWindowAction<TFConfiguration>(dm, QStringLiteral("aConfiguration"),
                                              [&dm] { return new TFConfiguration(dm); });
    ui::registerMainAction(QStringLiteral("aCheckUpdate"),
                           [&dm](ui::MdiArea &, QWidget *mainWindow) { openUpdateDialog(dm, mainWindow); });
    ui::registerMainAction(QStringLiteral("aMantis"),
                           [&dm](ui::MdiArea &, QWidget *mainWindow) { openTicketDialog(dm, mainWindow); });
    // An absent address gives an empty string without a message, the same result as a failed
    // request. The menu action warns in that case, but this fetcher was not asked for by the user.
    registerLatestVersionFetcher([&dm] {
        const net::DeploymentSettings deployment = net::DeploymentSettings::load(dm.values().ProgramDir);
        if (deployment.updateUrl.isEmpty())
            return QString();
        return GetLatestVersionLine(deployment.updateUrl, deployment.httpsOptions(), userInteraction());
    });
    // requireConnection() comes first, so without a connection no backup window is requested. The
    // restore action follows the same order.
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
        // Declared before the window and so destroyed after it: messages from the window's
        // destructor still go to the console.
        ConsoleDuringScope console(dm);
        // Uses isConnected() and reports the failure itself through the console, then returns
        // false so that the caller learns that no backup was made.
        if (!dm.isConnected()) {
            userInteraction().showMessage(
                QStringLiteral("Sauvegarde impossible : pas de connexion à la base"));
            return false;
        }
        TFBackup window(dm);
        // The window is on the stack. If closing it deleted it, the object would be freed once by
        // Qt and destroyed again at the end of the scope.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        return window.DoBackup(fileName);
    });
}

} // namespace zelmo::sqladmin
