/*
 * Tests the choices the main window remembers: skin and palette, mail overrides for the task
 * queue, and interface language. They live in two stores, the user's own QSettings and a settings
 * table reached through QueryHelpers, and the skin test shows which one wins. The fixture gives
 * each test a temporary settings folder and its own database schema connection, and puts the
 * application style back afterwards, because style and palette belong to the whole process.
 */
#include "appcore/db/QueryHelpers.h"
#include "appcore/settings/UserConfig.h"
#include "appcore/ui/main/LanguageSwitch.h"
#include "appcore/ui/main/SkinPalettes.h"
#include "appcore/ui/main/TaskQueueOverrides.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QApplication>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

// Prefix of the workstation's own settings; the tests append ".skinname" and ".skinpalettename" to
// it.
const QString kKey = QStringLiteral("00000000DEADBEEF.postgres");

class MainWindowSettings : public ::testing::Test
{
protected:
    // The order matters: QSettings::setPath affects only objects created later, so it has to run
    // before clearUserSkin opens the settings. The current style is noted last, for TearDown to
    // restore.
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        test::prepareTestEnvironment();
        // Settings of this process alone: other tests run beside it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        db = std::make_unique<test::SchemaConnection>();
        helpers = std::make_unique<QueryHelpers>(db->connection, interaction);
        clearUserSkin();
        previousStyle = QApplication::style()->name();
    }
    void TearDown() override
    {
        // Googletest runs TearDown even when SetUp stopped early. A null db then means that no
        // style was recorded and there is nothing to restore.
        if (!db)
            return;
        clearUserSkin();
        SkinState restore;
        restore.apply(previousStyle);
    }
    static void clearUserSkin()
    {
        auto settings = ui::openUserSettings();
        settings->remove(QStringLiteral("SkinName"));
        settings->remove(QStringLiteral("SkinPaletteName"));
    }

    std::unique_ptr<test::SchemaConnection> db;
    std::unique_ptr<QueryHelpers> helpers;
    test::RecordingInteraction interaction;
    QString previousStyle;
    QTemporaryDir settingsDir;
};

TEST_F(MainWindowSettings, WorkstationSkinWinsOverTheUsersAndEveryChoiceWritesBoth)
{
    ASSERT_TRUE(availableSkins().contains(QStringLiteral("Fusion"), Qt::CaseInsensitive));
    SkinState untouched;
    restoreSkin(untouched, helpers.get(), kKey);
    EXPECT_TRUE(untouched.skin().isEmpty()); // neither token nor user value

    auto settings = ui::openUserSettings();
    settings->setValue(QStringLiteral("SkinName"), QStringLiteral("Windows"));
    // Writes the value out now, since restoreSkin does not receive this settings object.
    settings->sync();
    helpers->SetSetting(kKey + QStringLiteral(".skinname"), QStringLiteral("Fusion"));
    helpers->SetSetting(kKey + QStringLiteral(".skinpalettename"), QStringLiteral("Sombre"));
    SkinState state;
    restoreSkin(state, helpers.get(), kKey);
    // Compared in lower case, because the spelling of a style name may differ from the one that
    // was asked for.
    EXPECT_EQ(state.skin().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(state.palette(), QStringLiteral("Sombre"));
    // Reads the application's palette, so the stored palette name must have been applied and not
    // merely remembered.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(53, 53, 53));

    // A workstation without the token takes the user's value.
    SkinState other;
    restoreSkin(other, helpers.get(), QStringLiteral("OTHER.postgres"));
    EXPECT_EQ(other.skin().toLower(), QStringLiteral("windows"));
    EXPECT_EQ(palettesOfSkin(other.skin()).size(), 1);

    ASSERT_TRUE(state.apply(QStringLiteral("Fusion")));
    ASSERT_TRUE(state.applyPalette(QStringLiteral("Bleu")));
    // An unknown palette is refused and leaves the earlier choice alone: "Bleu" is what gets
    // stored below.
    EXPECT_FALSE(state.applyPalette(QStringLiteral("Nope")));
    storeSkin(state, helpers.get(), kKey);
    EXPECT_EQ(ui::openUserSettings()->value(QStringLiteral("SkinPaletteName")).toString(),
              QStringLiteral("Bleu"));
    EXPECT_EQ(helpers->GetSetting(kKey + QStringLiteral(".skinname")), state.skin());
    EXPECT_EQ(helpers->GetSetting(kKey + QStringLiteral(".skinpalettename")), QStringLiteral("Bleu"));
}

// Four tokens are written but three come back, because smtplogin has an empty value. An empty
// override would otherwise replace a usable setting with nothing.
TEST_F(MainWindowSettings, TaskQueueOverridesHoldOnlyTheTokensThatAreSet)
{
    helpers->SetSetting(QStringLiteral("taskscheduler.overloads.smtphost"),
                        QStringLiteral("smtp.example.org"));
    helpers->SetSetting(QStringLiteral("taskscheduler.overloads.smtplogin"), QString());
    helpers->SetSetting(QStringLiteral("taskscheduler.overloads.smtppassword"), QStringLiteral("sealed"));
    helpers->SetSetting(QStringLiteral("taskscheduler.overloads.smtpreplyto"),
                        QStringLiteral("royalties@example.org"));

    // The callback stands in for decryption and marks what it touches. Only the password carries
    // the "open:" mark afterwards; the host comes back as stored.
    const auto overrides = taskQueueSmtpOverrides(
        *helpers, [](const QString &stored) { return QStringLiteral("open:") + stored; });

    EXPECT_EQ(overrides.keys(), (QStringList{QStringLiteral("smtphost"), QStringLiteral("smtppassword"),
                                             QStringLiteral("smtpreplyto")}));
    EXPECT_EQ(overrides.value(QStringLiteral("smtphost")), QStringLiteral("smtp.example.org"));
    EXPECT_EQ(overrides.value(QStringLiteral("smtppassword")), QStringLiteral("open:sealed"));
}

TEST_F(MainWindowSettings, LanguageChoiceIsStoredPerUser)
{
    switchInterfaceLanguage(QStringLiteral("en"));
    EXPECT_EQ(readUserConfig(QStringLiteral("language")), QStringLiteral("en"));
    // Writes a long form straight into the configuration to show that reading reduces it to the
    // short code "fr".
    writeUserConfig(QStringLiteral("language"), QStringLiteral("french"));
    EXPECT_EQ(storedInterfaceLanguage(), QStringLiteral("fr"));
    // Ending on French also means the process is not left in English when the test is over.
    switchInterfaceLanguage(QStringLiteral("fr"));
    EXPECT_EQ(interfaceLanguage(), QStringLiteral("fr"));
}

} // namespace
} // namespace zelmo
