// Test entry shared by every suite: a QApplication exists (offscreen) so that
// widget tests and services that use Qt's event loop run alike.
#include "tests/support/TestUserFolders.h"

#include <QApplication>
#include <gtest/gtest.h>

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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
