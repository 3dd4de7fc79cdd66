// Zelmo: splash, data module (database preparation), main window.
#include "appcore/core/QtDialogTexts.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/services/DataModuleServices.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/dialogs/TDMGlyphs.h"
#include "appcore/ui/dialogs/TFAskPassword.h"
#include "appcore/ui/dialogs/TFInfo.h"
#include "appcore/ui/main/LanguageSwitch.h"
#include "appcore/ui/main/TFMain.h"
#include "appcore/ui/widgets/QtUserInteraction.h"
#include "entitylists/ui/EntityListsRegistration.h"
#include "importengine/ui/bulkimport/BulkImportAction.h"
#include "royaltystatements/ui/RoyaltyStatementsRegistration.h"
#include "salesimports/ui/SalesImportsRegistration.h"
#include "sqladmin/ui/SqlAdminRegistration.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

#include <exception>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Qel"));
    QApplication::setApplicationName(QStringLiteral("Zelmo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zelmo"));
    // Qt's buttons in the stored language (French by default) from the very
    // first question, which may come before the main window exists; month
    // and day names of the calendars likewise.
    const QString language = zelmo::storedInterfaceLanguage();
    zelmo::installQtDialogTexts(language);
    zelmo::setInterfaceLocale(language);

    zelmo::ui::QtUserInteraction interaction;
    interaction.setPasswordAsker(
        [](const QString &caption, const QString &prompt) { return zelmo::AskPassword(caption, prompt); });
    interaction.install();
    zelmo::initialiseStartupValues(zelmo::startupValues());

    std::unique_ptr<zelmo::TFMain> mainWindow;
    std::unique_ptr<zelmo::TDMGlyphs> glyphs;
    auto dm = std::make_unique<zelmo::TDM>(zelmo::startupValues(), interaction);
    zelmo::DM = dm.get();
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
        glyphs = std::make_unique<zelmo::TDMGlyphs>();
        zelmo::DMGlyphs = glyphs.get();

        dm->setProgress(splash.get());
        try {
            dm->DMCreate(QApplication::arguments().mid(1));
        } catch (const std::exception &e) {
            interaction.showMessage(QString::fromUtf8(e.what()), zelmo::MessageKind::Error, QString());
        }
        dm->setProgress(nullptr);
        // Windows of the other subsystems hang on the main window's actions.
        zelmo::importengine::registerBulkImportAction(*dm);
        zelmo::entitylists::registerEntityLists(*dm);
        zelmo::salesimports::registerSalesImports(*dm);
        zelmo::royaltystatements::installRoyaltyStatements(*dm);
        zelmo::sqladmin::registerSqlAdmin(*dm);
        mainWindow = std::make_unique<zelmo::TFMain>(*dm);
        interaction.setMainWindow(mainWindow.get());
        splash.reset();
        // Without a window manager (a bare X server) maximising does nothing:
        // start with the screen's size all the same.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            mainWindow->setGeometry(screen->availableGeometry());
        mainWindow->showMaximized();
    } catch (const std::exception &e) {
        interaction.showMessage(QString::fromUtf8(e.what()), zelmo::MessageKind::Error, QString());
        return 1;
    }
    const int rc = app.exec();
    mainWindow.reset();
    zelmo::DMGlyphs = nullptr;
    glyphs.reset();
    zelmo::DM = nullptr;
    dm.reset();
    return rc;
}
