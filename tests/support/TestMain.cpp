// Test entry shared by every suite: a QApplication exists (offscreen) so that
// widget tests and services that use Qt's event loop run alike.
#include "tests/support/TestUserFolders.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char **argv)
{
    // Before anything reads a setting: the program names its own settings
    // ("Qel"/"Zelmo") and data folders, so only other folders keep the
    // user's own out of reach.
    const zelmo::test::TestUserFolders folders;
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QelTest"));
    QApplication::setApplicationName(QStringLiteral("ZelmoTest"));
    // ZELMO_TEST_LOCALE (e.g. fr_FR.UTF-8) runs a suite under that default
    // locale, C library included, as the program runs on a French workstation.
    if (const QByteArray locale = qgetenv("ZELMO_TEST_LOCALE"); !locale.isEmpty()) {
        std::setlocale(LC_ALL, locale.constData());
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
