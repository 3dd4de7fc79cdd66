#include "csrtool/BorvikSettings.h"
#include "csrtool/ui/BorvikWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Borvik"));
    QApplication::setOrganizationName(QStringLiteral("Qel"));
    zelmo::borvik::BorvikWindow window(zelmo::borvik::BorvikSettings::load(QCoreApplication::applicationDirPath()));
    window.show();
    return app.exec();
}
