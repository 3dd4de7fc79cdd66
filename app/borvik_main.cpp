#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Borvik"));
    QLabel label(QStringLiteral("Borvik"));
    label.show();
    return app.exec();
}
