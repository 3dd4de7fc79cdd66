/*
 * Checks the values the program settles before it has a database: version order, defaults, the
 * developer switch, folders and the workstation key. The first three tests call the functions or
 * read a fresh StartupValues directly. The last one runs DMCreate with a server that cannot be
 * reached and reads what was written into the values before the connection failed.
 */
#include "appcore/db/WorkstationId.h"
#include "appcore/startup/AppVersion.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "tests/support/RecordingInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

// The part after the point compares like a decimal fraction: .1 is above .035, and .100 equals .1.
// A version without a letter comes before the same one with a letter, and case and outer blanks do
// not count.
TEST(StartupValues, VersionsOrderAsTheProgramWritesThem)
{
    struct Case {
        const char *a, *b;
        int order;
    };
    for (const Case &c :
         {Case{"9.999z", "7.035z", 1}, Case{"7.035z", "7.035z", 0}, Case{"7.035a", "7.035z", -1},
          Case{"7.035", "7.035a", -1}, Case{"7.1", "7.035z", 1}, Case{"7.100", "7.1", 0},
          Case{"10.0", "9.999z", 1}, Case{"7.035Z", "7.035z", 0}, Case{" 7.036 ", "7.035z", 1}}) {
        EXPECT_EQ(compareAppVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.order)
            << c.a << " / " << c.b;
        // Swapping the two sides must flip the sign, so each row tests both directions.
        EXPECT_EQ(compareAppVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.order)
            << c.b << " / " << c.a;
    }
    // Text that is no version gives a result that tests false. This includes the longer form with
    // a fourth part that AppFullVersion uses.
    for (const char *text : {"", "v7", "7.035z.3836", "7..1", "abc"})
        EXPECT_FALSE(compareAppVersions(QString::fromLatin1(text), QStringLiteral("7.035z"))) << text;
}

TEST(StartupValues, DeveloperModeFromThePerUserValue)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings qel(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Qel"));
    const struct {
        const char *value; // nullptr: no value at all
        bool developer;
    } cases[] = {{"MFE", true}, {"mfe", false}, {"OUI", false}, {"", false}, {nullptr, false}};
    // Only the exact text MFE turns the mode on; other case, other text, empty and absent all
    // leave it off.
    for (const auto &c : cases) {
        if (c.value)
            qel.setValue(QStringLiteral("ChezTarmo"), QString::fromLatin1(c.value));
        else
            qel.remove(QStringLiteral("ChezTarmo"));
        // Writes the change out before the values are read.
        qel.sync();
        StartupValues v;
        initialiseStartupValues(v);
        EXPECT_EQ(v.DeveloperMode, c.developer) << (c.value ? c.value : "(none)");
        // Both folders end in a slash, so a file name can be appended directly.
        EXPECT_EQ(v.WorkingDir, QDir::currentPath() + QLatin1Char('/'));
        EXPECT_EQ(v.ProgramDir, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }
    // The setting is stored outside the process, so it is removed for later runs.
    qel.remove(QStringLiteral("ChezTarmo"));
}

TEST(StartupValues, DefaultsBeforeStartUp)
{
    const StartupValues v;
    EXPECT_EQ(v.DbServer, QStringLiteral("localhost"));
    EXPECT_EQ(v.DbName, QStringLiteral("zelmo"));
    EXPECT_EQ(v.DbUser, QStringLiteral("postgres"));
    EXPECT_EQ(v.DbOwner, QStringLiteral("postgres"));
    EXPECT_EQ(v.DbSchema, QStringLiteral("public"));
    EXPECT_TRUE(v.DbPassword.isEmpty());
    EXPECT_TRUE(v.SslPrefix.isEmpty());
    EXPECT_FALSE(v.IsSuperUser);
    // A placeholder that DMCreate replaces, as the next test shows.
    EXPECT_EQ(v.WorkstationKey, QStringLiteral("NotUniqueYet"));
}

TEST(StartupValues, VersionAndWorkstationKeyDoNotDependOnTheCommandLine)
{
    test::RecordingInteraction ui;
    StartupValues v;
    TDM dm(v, ui);
    // An unreachable server: everything before the connection still happens.
    dm.DMCreate({QStringLiteral("user=marie"), QStringLiteral("srv=/nonexistent-socket-dir"),
                 QStringLiteral("backup=nuit_%DATE%")});
    EXPECT_EQ(v.AppVersion, QStringLiteral("7.035z"));
    // The blank at the end is part of the value.
    EXPECT_EQ(v.AppFullVersion, QStringLiteral("7.035z.3836 "));
    // The key ends in the default user although user=marie is given, so it is built from the
    // values as they were before the arguments.
    EXPECT_EQ(v.WorkstationKey, buildWorkstationId() + QStringLiteral(".postgres"));
    EXPECT_EQ(v.DbUser, QStringLiteral("marie"));
    EXPECT_TRUE(dm.BackupName.startsWith(QStringLiteral("nuit_")));
    // Five characters for "nuit_" and fifteen for the text that replaces %DATE%.
    EXPECT_EQ(dm.BackupName.size(), 5 + 15);
    EXPECT_FALSE(dm.isConnected());
}

} // namespace
} // namespace zelmo
