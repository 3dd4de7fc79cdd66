// Zelmo: splash, data module (database preparation), main window.
#include "appcore/core/UserInteraction.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/dialogs/TFAskPassword.h"
#include "appcore/ui/dialogs/TFInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdio>
#include <exception>
#include <memory>

namespace
{

// Message boxes and questions until the shared window layer provides its own.
class DialogInteraction final : public zelmo::UserInteraction
{
public:
    void showMessage(const QString &text, zelmo::MessageKind kind, const QString &caption) override
    {
        const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
        switch (kind) {
        case zelmo::MessageKind::Error:
            QMessageBox::critical(nullptr, title, text);
            break;
        case zelmo::MessageKind::Warning:
            QMessageBox::warning(nullptr, title, text);
            break;
        default:
            QMessageBox::information(nullptr, title, text);
        }
    }
    zelmo::Answer ask(const QString &question, zelmo::Buttons buttons, const QString &caption) override
    {
        QMessageBox::StandardButtons b = QMessageBox::Yes | QMessageBox::No;
        if (buttons == zelmo::Buttons::YesNoCancel)
            b |= QMessageBox::Cancel;
        else if (buttons == zelmo::Buttons::YesCancel)
            b = QMessageBox::Yes | QMessageBox::Cancel;
        else if (buttons == zelmo::Buttons::Ok)
            b = QMessageBox::Ok;
        const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
        switch (QMessageBox::question(nullptr, title, question, b)) {
        case QMessageBox::Yes:
            return zelmo::Answer::Yes;
        case QMessageBox::No:
            return zelmo::Answer::No;
        case QMessageBox::Ok:
            return zelmo::Answer::Ok;
        default:
            return zelmo::Answer::Cancel;
        }
    }
    bool askPassword(const QString &caption, const QString &prompt, QString *answer) override
    {
        *answer = zelmo::AskPassword(caption, prompt);
        return !answer->isEmpty();
    }
    void toast(const QString &title, const QString &text, zelmo::ToastLength) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
};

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

    DialogInteraction interaction;
    zelmo::setUserInteraction(&interaction);
    zelmo::initialiseStartupValues(zelmo::startupValues());

    std::unique_ptr<QMainWindow> mainWindow;
    auto dm = std::make_unique<zelmo::TDM>();
    zelmo::DM = dm.get();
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
        mainWindow->show();
    } catch (const std::exception &e) {
        interaction.showMessage(QString::fromUtf8(e.what()), zelmo::MessageKind::Error, QString());
        return 1;
    }
    const int rc = app.exec();
    mainWindow.reset();
    zelmo::DM = nullptr;
    dm.reset();
    zelmo::setUserInteraction(nullptr);
    return rc;
}
