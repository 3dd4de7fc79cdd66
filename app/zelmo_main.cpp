#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelmo"));
    QLabel label(QStringLiteral("Zelmo"));
    label.show();
    return app.exec();
}
