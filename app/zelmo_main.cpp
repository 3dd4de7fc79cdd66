// Zelmo: splash, data module (database preparation), main window.
#include "appcore/core/UserInteraction.h"
#include "appcore/services/DataModuleServices.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/dialogs/TFInfo.h"
#include "appcore/ui/widgets/QtUserInteraction.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <exception>
#include <memory>

namespace
{

// Stands in for the main window until it exists: the caption and whether
// the database is reachable.
std::unique_ptr<QMainWindow> createMainWindow(const zelmo::TDM &dm)
{
    auto window = std::make_unique<QMainWindow>();
    const zelmo::StartupValues &v = dm.values();
    window->setWindowTitle(QStringLiteral("Zelmo ") + v.AppFullVersion);
    auto *label = new QLabel(window.get());
    label->setAlignment(Qt::AlignCenter);
    label->setText(
        dm.isConnected()
            ? QStringLiteral("Connecté à %1 sur %2 (schéma %3)").arg(v.DbName, v.DbServer, v.DbSchema)
            : QStringLiteral("Pas de connexion à la base de données"));
    window->setCentralWidget(label);
    window->resize(1024, 700);
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Qel"));
    QApplication::setApplicationName(QStringLiteral("Zelmo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zelmo"));

    zelmo::ui::QtUserInteraction interaction;
    interaction.install();
    zelmo::initialiseStartupValues(zelmo::startupValues());

    std::unique_ptr<QMainWindow> mainWindow;
    auto dm = std::make_unique<zelmo::TDM>();
    zelmo::DM = dm.get();
    zelmo::installDataModuleServices(*dm);
    zelmo::installDataModuleServices(*dm);
    try {
        auto splash = std::make_unique<zelmo::TFInfo>();
        splash->LCopyright->setText(QStringLiteral("Zelmo\nGestion des droits d'artistes\n© Qel"));
        try {
            splash->LoadLogoResource(QStringLiteral("LOGO"));
        } catch (const std::exception &) {
            // The splash works without its picture.
        }
        splash->show();
        QCoreApplication::processEvents();

        dm->setProgress(splash.get());
        try {
            dm->DMCreate(QApplication::arguments().mid(1));
        } catch (const std::exception &e) {
            interaction.showMessage(QString::fromUtf8(e.what()), zelmo::MessageKind::Error, QString());
        }
        dm->setProgress(nullptr);
        mainWindow = createMainWindow(*dm);
        interaction.setMainWindow(mainWindow.get());
        mainWindow->show();
    } catch (const std::exception &e) {
        interaction.showMessage(QString::fromUtf8(e.what()), zelmo::MessageKind::Error, QString());
        return 1;
    }
    const int rc = app.exec();
    mainWindow.reset();
    zelmo::DM = nullptr;
    dm.reset();
    return rc;
}
