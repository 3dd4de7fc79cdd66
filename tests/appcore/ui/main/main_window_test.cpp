/*
 * Runs the main window against a real scratch database: status display, rights, action states,
 * constraint validation, unattended backup and maintenance. The fixture connects a TDM first; each
 * test then adjusts the data or the startup values and only afterwards builds a TFMain, because
 * the constructor already decides which actions are visible. Work tied to showing the window
 * starts from FormShow or show(). Answers and messages pass through the recording interaction, so
 * no dialog waits for a user.
 */
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/main/MainActions.h"
#include "appcore/ui/main/TFMain.h"
#include "appcore/ui/main/UnattendedBackup.h"
#include "appcore/ui/widgets/Ribbon.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

using test::RecordingInteraction;

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        test::prepareTestEnvironment();
        database = std::make_unique<test::ScratchDatabase>(test::schemaTemplate());
        values = test::startupValuesFor(folder);
        dm = std::make_unique<TDM>(values, interaction);
        dm->DMCreate(test::argumentsFor(database->name()));
        ASSERT_TRUE(dm->isConnected());
        // Whatever was reported while connecting is dropped, so the tests count only what the
        // window itself causes.
        interaction.messages.clear();
        interaction.questions.clear();
    }

    // The connection the window uses too, so a test sees the window's changes at once and the
    // window sees the test's rows.
    db::Connection &c() { return dm->PgConnection1(); }

    // The button a ribbon shows for an action.
    static QToolButton *buttonOf(TFMain &w, QAction *action)
    {
        for (QToolButton *b : w.ribbon()->findChildren<QToolButton *>())
            if (b->defaultAction() == action)
                return b;
        return nullptr;
    }

    // Members are destroyed in reverse order: dm goes first, and its connection with it, before
    // the scratch database, the folder and the interaction it was given.
    RecordingInteraction interaction;
    test::ProgramFolder folder;
    std::unique_ptr<test::ScratchDatabase> database;
    StartupValues values;
    std::unique_ptr<TDM> dm;
};

TEST_F(MainWindow, CaptionAndConnectionStatus)
{
    TFMain w(*dm);
    // Before FormShow only the short title is set; version, database and host are added when the
    // window is shown.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zelmo"));
    w.FormShow();

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zelmo*64 - Version ") + dm->values().AppFullVersion +
                                   QStringLiteral(" [ ") + database->name().toUpper() +
                                   QStringLiteral(" @ ") + test::pgServer().host + QStringLiteral(" ] "));
    EXPECT_EQ(w.ribbon()->currentTab(), 0);
    EXPECT_EQ(w.ribbon()->tabTitle(0), QStringLiteral("Fonctions principales"));
    EXPECT_EQ(w.ribbon()->tabTitle(1), QStringLiteral("Fonctions supplémentaires"));
    auto *bsVersion = w.findChild<QToolButton *>(QStringLiteral("bsVersion"));
    ASSERT_TRUE(bsVersion);
    EXPECT_EQ(bsVersion->text(), dm->values().AppVersion);
    auto *bsDB = w.findChild<QLabel *>(QStringLiteral("bsDB"));
    ASSERT_TRUE(bsDB);
    // The test server speaks plain TCP: no padlock, whatever was asked.
    EXPECT_EQ(bsDB->text(), database->name().toUpper());
    EXPECT_FALSE(bsDB->property("tls").toBool());
    auto *bsPostgres = w.findChild<QLabel *>(QStringLiteral("bsPostgres"));
    ASSERT_TRUE(bsPostgres);
    // The number, without a packager's suffix such as "(Debian 15.4-1)".
    EXPECT_EQ(
        bsPostgres->text(),
        c().selectValue(QStringLiteral("SHOW server_version")).toString().section(QLatin1Char(' '), 0, 0));
    EXPECT_EQ(bsPostgres->toolTip(), values.DbUser + QStringLiteral("@") + test::pgServer().host);
    EXPECT_TRUE(interaction.questions.isEmpty());
}

// Each case empties the permissions table, inserts its rows, sets the user and builds a new
// window. An empty table grants everything to everyone, but once it holds rows, a user without one
// has no rights. A superuser is not bound by the table.
TEST_F(MainWindow, RightsDecideTheVisibleActions)
{
    const struct {
        const char *name;
        bool superUser;
        QString user;
        QString permissions; // rows inserted first
        bool sql, backups, empty;
        bool danger; // the submenu holding "Restaurer une sauvegarde"
    } cases[] = {
        {"superuser", true, QStringLiteral("alice"),
         QStringLiteral("INSERT INTO permissions (username) VALUES ('bob')"), true, true, true, true},
        {"empty table", false, QStringLiteral("alice"), QString(), true, true, true, true},
        {"sql only", false, QStringLiteral("alice"),
         QStringLiteral(
             "INSERT INTO permissions (username, candosql) VALUES ('alice', true), ('bob', false)"),
         true, false, false, true},
        // The backup right alone reaches the restore.
        {"backups only", false, QStringLiteral("alice"),
         QStringLiteral("INSERT INTO permissions (username, candobackups) VALUES ('alice', true)"), false,
         true, false, true},
        {"no row", false, QStringLiteral("alice"),
         QStringLiteral("INSERT INTO permissions (username, candosql, candobackups, canemptydb) "
                        "VALUES ('bob', true, true, true)"),
         false, false, false, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Rows left from the previous case would break the "empty table" case, which depends on
        // there being none.
        c().exec(QStringLiteral("DELETE FROM permissions"));
        if (!k.permissions.isEmpty())
            c().exec(k.permissions);
        dm->values().IsSuperUser = k.superUser;
        dm->values().DbUser = k.user;
        TFMain w(*dm);
        auto *danger = w.findChild<QMenu *>(QStringLiteral("mDanger"));
        ASSERT_TRUE(danger);
        EXPECT_EQ(w.action(QStringLiteral("aConsoleSQL"))->isVisible(), k.sql);
        // The submenu shows as soon as one of the rights is held, so "sql only" sees it although
        // the restore entry inside stays hidden.
        EXPECT_EQ(danger->menuAction()->isVisible(), k.danger);
        EXPECT_EQ(w.action(QStringLiteral("aBackup"))->isVisible(), k.backups);
        EXPECT_EQ(w.action(QStringLiteral("aRestoreDB"))->isVisible(), k.backups);
        EXPECT_EQ(w.action(QStringLiteral("aViderFichiers"))->isVisible(), k.empty);
        QToolButton *console = buttonOf(w, w.action(QStringLiteral("aConsoleSQL")));
        ASSERT_TRUE(console);
        // The window is never shown here, so isVisible() would be false for every button.
        // isHidden() tells whether this button itself was hidden.
        EXPECT_EQ(console->isHidden(), !k.sql);
        // Visible to everyone.
        EXPECT_TRUE(w.action(QStringLiteral("aTaskScheduler"))->isVisible());
        EXPECT_TRUE(w.action(QStringLiteral("aCleanup"))->isVisible());
    }
    EXPECT_TRUE(interaction.messages.isEmpty());
}

// One action is given a handler and the others are left without, so both outcomes are seen in a
// single pass over the action table.
TEST_F(MainWindow, ActionsWithoutTheirWindowAreDisabledAndSaySo)
{
    int opened = 0;
    // Has to be registered before the window is built, as the enabled state is checked straight
    // afterwards. The handler refers to a local counter, which is why it is replaced by an empty
    // one further down, before the test ends.
    ui::registerMainAction(QStringLiteral("aListeRules"), [&](ui::MdiArea &, QWidget *) { ++opened; });
    TFMain w(*dm);

    for (const ui::MainActionSpec &entry : ui::mainActionSpecs()) {
        const QString name = QString::fromLatin1(entry.name);
        QAction *a = w.action(name);
        ASSERT_TRUE(a) << entry.name;
        EXPECT_EQ(a->objectName(), name);
        EXPECT_EQ(a->text(), entry.caption);
        // Built-in actions are handled by the window itself and need no registered handler, so the
        // rule below does not apply to them.
        if (entry.kind == ui::MainActionKind::Builtin)
            continue;
        if (name == QLatin1String("aListeRules")) {
            EXPECT_TRUE(a->isEnabled());
        } else {
            EXPECT_FALSE(a->isEnabled()) << entry.name;
            EXPECT_EQ(a->toolTip(), ui::kNotYetAvailable) << entry.name;
        }
    }
    w.action(QStringLiteral("aListeRules"))->trigger();
    ui::registerMainAction(QStringLiteral("aListeRules"), {});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.action(QStringLiteral("aQuitter"))->shortcut(), QKeySequence(QStringLiteral("Alt+X")));
    EXPECT_TRUE(w.action(QStringLiteral("aCleanup"))->isEnabled());
    // Developer mode only.
    EXPECT_FALSE(w.action(QStringLiteral("aBulkImport"))->isVisible());
    w.FormShow();
    EXPECT_FALSE(w.findChild<QMenu *>(QStringLiteral("bTarmoMenu"))->menuAction()->isVisible());
}

TEST_F(MainWindow, DeveloperModeShowsTheMaintenanceMenuTheTestButtonAndTheBulkImport)
{
    // Set before the window is built, so that both the constructor and FormShow see it.
    dm->values().DeveloperMode = true;
    TFMain w(*dm);
    w.FormShow();
    EXPECT_TRUE(w.findChild<QMenu *>(QStringLiteral("bTarmoMenu"))->menuAction()->isVisible());
    QToolButton *test = nullptr;
    for (QToolButton *b : w.ribbon()->findChildren<QToolButton *>())
        if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("BTest"))
            test = b;
    ASSERT_TRUE(test);
    EXPECT_FALSE(test->isHidden());
    EXPECT_TRUE(w.action(QStringLiteral("aBulkImport"))->isVisible());
    // Its storage comes with the bulk importer.
    EXPECT_FALSE(w.action(QStringLiteral("aBulkImport"))->isEnabled());
}

TEST_F(MainWindow, OffersToValidateConstraintsWhenShown)
{
    // NOT VALID adds a constraint without checking existing rows, which is how all three get past
    // the row with n = 5. On validation c1 (5 > 0) and c3 (5 <> 4) hold, while c2 (5 < 3) fails.
    c().execScript(QStringLiteral("CREATE TABLE checked (n integer); INSERT INTO checked VALUES (5);"
                            "ALTER TABLE checked ADD CONSTRAINT c1 CHECK (n > 0) NOT VALID;"
                            "ALTER TABLE checked ADD CONSTRAINT c2 CHECK (n < 3) NOT VALID;"
                            "ALTER TABLE checked ADD CONSTRAINT c3 CHECK (n <> 4) NOT VALID;"));
    // A single answer is queued, matching the single question expected for all three constraints
    // together.
    interaction.answers = {Answer::Yes};
    TFMain w(*dm);
    w.show();

    ASSERT_EQ(interaction.questions.size(), 1);
    ASSERT_FALSE(interaction.messages.isEmpty());
    EXPECT_TRUE(interaction.messages.last().startsWith(
        QStringLiteral("3 contrainte(s) à valider\r\n2 validée(s)\r\n1 non validée(s)")));
    // The catalogue is read as well as the message: the failed constraint stays unvalidated
    // instead of being dropped.
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT string_agg(conname, ',') FROM pg_constraint "
                                             "WHERE NOT convalidated AND conrelid = 'checked'::regclass"))
                  .toString(),
              QStringLiteral("c2"));
}

// A constraint is left waiting on purpose, because a window opened normally would ask about it and
// an unattended run must not.
TEST_F(MainWindow, UnattendedBackupAsksNothingAndCloses)
{
    c().execScript(QStringLiteral("CREATE TABLE checked (n integer);"
                            "ALTER TABLE checked ADD CONSTRAINT c1 CHECK (n > 0) NOT VALID;"));
    QStringList written;
    // The handler replaces the real backup and records the name it gets. It refers to a local
    // list, so it is unregistered once the event loop has ended.
    registerUnattendedBackup([&](const QString &name) {
        written << name;
        return true;
    });
    dm->BackupName = QStringLiteral("/tmp/zelmo-nightly");
    // If the question were asked after all, it would be answered yes and the constraint validated;
    // the count of 1 at the end would then be 0.
    interaction.defaultAnswer = Answer::Yes;
    TFMain w(*dm);
    w.show();
    // The unattended run ends the program's event loop once shown; running
    // it here also leaves the application ready for the next test's loops.
    QObject guard;
    // If the run never ends the loop, this stops it after 10 seconds with code 2 instead of 0, so
    // the test fails rather than hangs. The timer is tied to guard and therefore cannot fire in a
    // later test.
    QTimer::singleShot(10000, &guard, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    registerUnattendedBackup({});

    EXPECT_EQ(written, QStringList{QStringLiteral("/tmp/zelmo-nightly")});
    EXPECT_TRUE(interaction.questions.isEmpty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE NOT convalidated"))
                  .toInt64(),
              1);
}

TEST_F(MainWindow, MaintenanceActionsRunFromTheRibbon)
{
    const int contrat =
        int(c().selectValue(QStringLiteral("INSERT INTO contrats (numero) VALUES ('X') RETURNING idcontrat"))
                .toInt64());
    // This row refers to a contract that is gone by the time the cleanup runs, and no such row may
    // be left afterwards.
    c().exec(QStringLiteral("INSERT INTO canauxvente (idcontrat) VALUES (%1)").arg(contrat));
    c().exec(QStringLiteral("DELETE FROM contrats"));
    c().exec(QStringLiteral("INSERT INTO supports (nom, codeean) VALUES ('S', '3700000000011')"));
    TFMain w(*dm);

    w.action(QStringLiteral("aCleanup"))->trigger();
    w.action(QStringLiteral("bAddMissingEANUPC"))->trigger();
    // Triggered twice on purpose: the support has its UPC code after the first run, and the second
    // must not add another, so the count stays at 1.
    w.action(QStringLiteral("bAddMissingEANUPC"))->trigger();

    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT count(*) FROM canauxvente")).toInt64(), 0);
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT count(*) FROM codes WHERE codetype = 'UPC'")).toInt64(),
              1);
    // One toast for each trigger, including the repeated run that had nothing to add.
    ASSERT_EQ(interaction.toasts.size(), 3u);
    EXPECT_EQ(interaction.toasts[0].text, QStringLiteral("Nettoyage effectué"));
    EXPECT_TRUE(interaction.messages.isEmpty());
}

} // namespace
} // namespace zelmo
