/*
 * Starts a single-window Qt program and returns the event loop's result as the exit code.
 */
#include "appcore/core/QtDialogTexts.h"
#include "appcore/ui/widgets/QtUserInteraction.h"
#include "csrtool/BorvikSettings.h"
#include "csrtool/ui/BorvikWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Borvik"));
    QApplication::setOrganizationName(QStringLiteral("Qel"));
    // Borvik speaks French: so do Qt's own buttons.
    zelmo::installQtDialogTexts(QStringLiteral("fr"));
    // applicationDirPath() needs the QApplication above to exist.
    zelmo::borvik::BorvikWindow window(
        zelmo::borvik::BorvikSettings::load(QCoreApplication::applicationDirPath()));
    // Declared after the window it points to, so it is destroyed first.
    zelmo::ui::QtUserInteraction interaction;
    interaction.setMainWindow(&window);
    interaction.install();
    window.show();
    return app.exec();
}
