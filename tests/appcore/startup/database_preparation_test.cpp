/*
 * Runs the start-up of TDM against PostgreSQL databases made for one test and checks what it
 * leaves behind: schema, audit list, session settings, recorded version and the messages shown to
 * the user. A test sets up a program folder and, in nearly all cases, a scratch database, puts an
 * interaction object with prepared answers in place, then calls start(), which runs DMCreate. The
 * interaction has to exist before start(), because start() hands TDM whatever userInteraction()
 * returns at that moment. Many tests start twice: a first start in an inner scope builds the
 * database, statements may then alter it, and the second start is the one being checked.
 */
#include "appcore/db/Connection.h"
#include "appcore/startup/TDM.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QCoreApplication>
#include <QMutex>

#include <gtest/gtest.h>
#include <zip.h>

#include <thread>

namespace zelmo
{
namespace
{

using test::ProgramFolder;
using test::RecordingInteraction;
using test::ScratchDatabase;

// Compared in full against the list of recorded questions, so a changed word, a missing question
// or a second one fails the tests that use it.
const QString kBlankQuestion =
    QStringLiteral("Votre base de données semble vide, voulez-vous importer une base vierge ?");

// Shared helpers for the tests below. The fixture holds no data of its own: each test owns its
// folder, database and values, so the tests do not depend on their order.
class DatabasePreparation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        test::prepareTestEnvironment();
    }

    // One start of the program's preparation on `db`.
    std::unique_ptr<TDM> start(const ScratchDatabase &db, StartupValues &values,
                               const QStringList &extra = {})
    {
        // TDM writes its results into the caller's values, so these must outlive the returned
        // object. The tests declare them before it for that reason.
        auto dm = std::make_unique<TDM>(values, userInteraction());
        // Extra arguments follow the standard ones. Tests pass user= and owner= this way to start
        // under other roles.
        dm->DMCreate(test::argumentsFor(db.name()) + extra);
        return dm;
    }

    static QString text(db::Connection &c, const QString &sql) { return c.selectValue(sql).toString(); }

    // What a second start must leave as it found it.
    static QString catalogueSnapshot(db::Connection &c)
    {
        // concat_ws leaves out NULL parts, so an empty audit list shortens the text instead of
        // turning the whole result into NULL. The audit list is sorted, because string_agg
        // otherwise follows no fixed row order. Internal triggers, which the server makes for
        // constraints, are not counted. With supports and titres audited and one config row at
        // 7.035z, the text ends in "supports,titres|1|7.035z".
        return text(c,
                    QStringLiteral(
                        "SELECT concat_ws('|', (SELECT count(*) FROM pg_class WHERE relnamespace = "
                        "'public'::regnamespace),"
                        " (SELECT count(*) FROM pg_attribute a JOIN pg_class k ON k.oid = a.attrelid"
                        "   WHERE k.relnamespace = 'public'::regnamespace),"
                        " (SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal),"
                        " (SELECT string_agg(auditedtable, ',' ORDER BY auditedtable) FROM audit.tableslist),"
                        " (SELECT count(*) FROM config), (SELECT string_agg(lastversiondbupdate, ',') FROM "
                        "config))"));
    }

    // The schema, the audit list and the session as a finished start leaves them.
    void expectPrepared(TDM &dm)
    {
        db::Connection &c = dm.PgConnection1();
        // A failed ASSERT returns from this helper only. The calling test carries on after it.
        ASSERT_TRUE(dm.isConnected());
        for (const char *table :
             {"castings", "baseprix", "titres", "supports", "ventes", "config", "settings", "pays", "debug"})
            EXPECT_TRUE(dm.helpers().TableExists(QString::fromLatin1(table))) << table;
        // Commas are put on both ends so that a search matches whole names: "ventes,config"
        // becomes ",ventes,config,", where ",ventes," is found but ",vente," is not. With no
        // audited table the aggregate is NULL, the text comes back empty and the first loop fails.
        const QString audited = text(c, QStringLiteral("SELECT ',' || string_agg(auditedtable, ',') || ',' "
                                                       "FROM audit.tableslist"));
        for (const char *table : {"titres", "supports", "contrats", "ventes", "config"})
            EXPECT_TRUE(audited.contains(QLatin1Char(',') + QLatin1String(table) + QLatin1Char(',')))
                << table;
        // debug and pays are excepted by name, the other two by their tmp prefix.
        for (const char *table : {"debug", "pays", "tmpven", "tmpprojets"})
            EXPECT_FALSE(audited.contains(QLatin1Char(',') + QLatin1String(table) + QLatin1Char(',')))
                << table;
        // The reverse check over the whole schema: a table in public is either audited or one of
        // the exceptions. A table added to the schema without being audited is counted here even
        // though no list above names it.
        EXPECT_EQ(
            c.selectValue(QStringLiteral("SELECT count(*) FROM pg_tables t WHERE schemaname = 'public' "
                                         "AND tablename NOT IN (SELECT auditedtable FROM audit.tableslist) "
                                         "AND tablename NOT IN ('debug','pays','sprd','secretkey') "
                                         "AND tablename NOT LIKE 'tmp%'"))
                .toInt(),
            0);
        // The version is spelled out here, in the session name, in the global tables and in
        // several tests below. They have to change together when the program's version does.
        EXPECT_EQ(text(c, QStringLiteral("SELECT lastversiondbupdate FROM config")),
                  QStringLiteral("7.035z"));
        // The filter on the backend's own pid matters when two starts are connected at once, since
        // both sessions carry the same application name.
        EXPECT_EQ(text(c, QStringLiteral(
                              "SELECT application_name FROM pg_stat_activity WHERE pid = pg_backend_pid()")),
                  QStringLiteral("Zelmo 7.035z"));
        // The order counts: an unqualified name is looked up in public first, and new objects are
        // created there.
        EXPECT_EQ(text(c, QStringLiteral("SHOW search_path")), QStringLiteral("public, main"));
        // current_setting raises an error for a custom setting that was never set, so these two
        // checks also prove that the start set them in this very session.
        EXPECT_EQ(text(c, QStringLiteral("SELECT current_setting('myvars.owner')")),
                  QStringLiteral("postgres"));
        EXPECT_EQ(text(c, QStringLiteral("SELECT current_setting('myvars.schema')")),
                  QStringLiteral("public"));
        EXPECT_EQ(text(c, QStringLiteral("SELECT current_user")), QStringLiteral("postgres"));
        EXPECT_TRUE(dm.values().IsSuperUser);
        EXPECT_TRUE(dm.globalTables().isOpen());
        EXPECT_EQ(dm.globalTables().config(QStringLiteral("lastversiondbupdate")).toString(),
                  QStringLiteral("7.035z"));
        // Being open is not enough, the lookup must also have brought rows.
        EXPECT_GT(dm.globalTables().lookup(QStringLiteral("qPays")).rowCount(), 0);
    }
};

// The first start answers Yes and loads the archive. The second runs on the same database and must
// ask nothing, say nothing and leave the catalogue snapshot equal.
TEST_F(DatabasePreparation, EmptyDatabaseLoadsTheBlankDatabaseThenASecondStartChangesNothing)
{
    ProgramFolder folder;
    // Loading the archive is the whole point here, so without it the test is skipped instead of
    // failing.
    if (!folder.has(QStringLiteral("zelmodemo.zip")))
        GTEST_SKIP() << "zelmodemo.zip is not shipped yet";
    ScratchDatabase db;
    StartupValues values = test::startupValuesFor(folder);
    QString before;
    {
        RecordingInteraction ui;
        ui.answers = {Answer::Yes};
        auto dm = start(db, values);
        EXPECT_EQ(ui.questions, QStringList{kBlankQuestion});
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
        // The extracted script stays in the program folder, which shows that the archive was
        // really opened. The test that declines the offer looks for the opposite.
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("backup.sql"))));
        expectPrepared(*dm);
        // Taken while the first session is still open. The scope then ends, which destroys the
        // first TDM and its interaction before the second start begins.
        before = catalogueSnapshot(dm->PgConnection1());
    }
    RecordingInteraction ui;
    // Fresh values are needed because the first start has written into its own.
    StartupValues again = test::startupValuesFor(folder);
    auto dm = start(db, again);
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    expectPrepared(*dm);
    EXPECT_EQ(catalogueSnapshot(dm->PgConnection1()), before);
}

// Answering No leads to the same finished state as Yes: expectPrepared runs unchanged, and only
// the missing backup.sql tells the two ways apart.
TEST_F(DatabasePreparation, DecliningTheBlankDatabaseStillBuildsTheSchema)
{
    ProgramFolder folder;
    ScratchDatabase db;
    RecordingInteraction ui;
    ui.answers = {Answer::No};
    StartupValues values = test::startupValuesFor(folder);
    auto dm = start(db, values);
    EXPECT_EQ(ui.questions, QStringList{kBlankQuestion});
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("backup.sql"))));
    expectPrepared(*dm);
}

// Messages of both starts, from two threads.
class LockedInteraction final : public UserInteraction
{
public:
    // Installs itself for as long as it lives and puts the former object back on destruction. Such
    // objects must therefore be destroyed in the reverse order of their creation.
    LockedInteraction() { m_previous = setUserInteraction(this); }
    ~LockedInteraction() override { setUserInteraction(m_previous); }
    void showMessage(const QString &text, MessageKind, const QString &) override
    {
        // Both starting threads may report at once, and appending to a QStringList is not
        // thread-safe. The test reads the list without the lock, but only after both threads have
        // ended.
        QMutexLocker lock(&m_mutex);
        messages << text;
    }
    // Declines without recording the question, so neither start loads the blank archive and both
    // build the schema from the scripts.
    Answer ask(const QString &, Buttons, const QString &) override { return Answer::No; }
    bool askPassword(const QString &, const QString &, QString *) override { return false; }
    void toast(const QString &, const QString &, ToastLength) override {}
    QStringList messages;

private:
    QMutex m_mutex;
    // Only remembered for the destructor, not owned.
    UserInteraction *m_previous = nullptr;
};

// Runs two whole starts on one empty database. Each must finish without a message and find a
// complete schema, whichever of them did the work.
TEST_F(DatabasePreparation, TwoStartsAtTheSameMomentBothSucceed)
{
    ProgramFolder folder;
    ScratchDatabase db;
    LockedInteraction ui;
    StartupValues v1 = test::startupValuesFor(folder), v2 = test::startupValuesFor(folder);
    // Each pointer is written by one thread and read after the join, so neither needs a lock. Both
    // are declared after the values their objects use and are thus destroyed first.
    std::unique_ptr<TDM> dm1, dm2;
    std::thread t1([&] { dm1 = start(db, v1); });
    std::thread t2([&] { dm2 = start(db, v2); });
    t1.join();
    t2.join();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    expectPrepared(*dm1);
    expectPrepared(*dm2);
    // If both starts had inserted the configuration, there would be two rows here.
    EXPECT_EQ(dm1->PgConnection1().selectValue(QStringLiteral("SELECT count(*) FROM config")).toInt(), 1);
}

// Breaks a script between two starts and checks that nothing of it remains and that the old
// version number stays recorded.
TEST_F(DatabasePreparation, AFailingScriptRollsBackAndKeepsTheVersion)
{
    ProgramFolder folder;
    ScratchDatabase db;
    {
        RecordingInteraction ui;
        StartupValues values = test::startupValuesFor(folder);
        auto dm = start(db, values);
        ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
        // With an older version on record the second start has an upgrade to do, and so reaches
        // the broken script.
        dm->PgConnection1().exec(QStringLiteral("UPDATE config SET lastversiondbupdate = '7.000'"));
    }
    // The first statement succeeds and the second fails. The table can be absent afterwards only
    // if its creation was undone along with the failure.
    folder.write(QStringLiteral("sql-functions.sql"),
                 "CREATE TABLE made_by_broken_script (x int);\nSELECT no_such_function();\n");
    RecordingInteraction ui;
    StartupValues values = test::startupValuesFor(folder);
    auto dm = start(db, values);
    // This has to be an ASSERT: first() on an empty list is undefined behaviour.
    ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("sql-functions.sql")));
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("no_such_function")));
    db::Connection &c = dm->PgConnection1();
    // Since the old number stays, a later start still sees a database that needs the upgrade.
    EXPECT_EQ(text(c, QStringLiteral("SELECT lastversiondbupdate FROM config")), QStringLiteral("7.000"));
    EXPECT_FALSE(dm->helpers().TableExists(QStringLiteral("made_by_broken_script")));
    // Back on the login role, and the program still reads its configuration.
    EXPECT_EQ(text(c, QStringLiteral("SELECT current_user")), QStringLiteral("postgres"));
    EXPECT_TRUE(dm->globalTables().isOpen());
}

// Builds TDM directly instead of calling start(), which wants a scratch database, while here the
// named database must not exist.
TEST_F(DatabasePreparation, AFailedConnectionSkipsThePreparation)
{
    ProgramFolder folder;
    RecordingInteraction ui;
    StartupValues values = test::startupValuesFor(folder);
    TDM dm(values, ui);
    dm.DMCreate(test::argumentsFor(QStringLiteral("zelmo_no_such_database")));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(
        ui.messages.first().startsWith(QStringLiteral("La connexion au serveur PostgreSQL a échoué : ")));
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("zelmo_no_such_database")));
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_FALSE(dm.isConnected());
    EXPECT_FALSE(dm.globalTables().isOpen());
    // Without a connection this returns false and reports it as well, which is why the count rises
    // from one to two.
    EXPECT_FALSE(dm.requireConnection());
    EXPECT_EQ(ui.messages.size(), 2);
}

// A blank archive whose script changes owners and holds a failing statement.
void writeBlankArchive(const ProgramFolder &folder, const char *script)
{
    int err = 0;
    // ZIP_TRUNCATE drops the content of an archive already in the folder, so backup.sql is its
    // only member afterwards.
    zip_t *za = zip_open(folder.filePath(QStringLiteral("zelmodemo.zip")).toUtf8().constData(),
                         ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // The final 0 tells libzip not to free the buffer. It is read only when the archive is closed,
    // so the script must live until then, as a string literal does.
    zip_source_t *src = zip_source_buffer(za, script, strlen(script), 0);
    // Once the file is added, the source belongs to the archive and must not be freed here.
    ASSERT_GE(zip_file_add(za, "backup.sql", src, ZIP_FL_OVERWRITE), 0);
    // The file is written at this point, not earlier. A failed ASSERT in this function leaves the
    // calling test running.
    ASSERT_EQ(zip_close(za), 0);
}

// Of the five statements, the owner change is taken out before it runs, the INSERT fails and is
// reported, and the other three must take effect.
TEST_F(DatabasePreparation, BlankRestoreSkipsFailingStatementsAndOwnerChanges)
{
    ProgramFolder folder;
    // The semicolons inside the $$ body and inside 'a;b' must not end a statement. The last two
    // statements also stand after the failing one, so their results show that the restore went on.
    writeBlankArchive(
        folder, "CREATE TABLE restored_one (x int);\n"
                "ALTER TABLE restored_one OWNER TO role_that_does_not_exist;\n"
                "INSERT INTO no_such_table VALUES (1);\n"
                "CREATE FUNCTION restored_f() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 1; END $$;\n"
                "CREATE TABLE restored_two (y text DEFAULT 'a;b');\n");
    ScratchDatabase db;
    RecordingInteraction ui;
    ui.answers = {Answer::Yes};
    StartupValues values = test::startupValuesFor(folder);
    auto dm = start(db, values);
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("no_such_table")))
        << ui.messages.first().toStdString();
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("INSERT INTO no_such_table VALUES (1)")));
    // The role does not exist, so running the owner change would have produced an error naming it.
    EXPECT_FALSE(ui.messages.join(QLatin1Char('\n')).contains(QStringLiteral("role_that_does_not_exist")));
    EXPECT_EQ(ui.messages.size(), 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dm->helpers().TableExists(QStringLiteral("restored_one")));
    EXPECT_TRUE(dm->helpers().TableExists(QStringLiteral("restored_two")));
    EXPECT_EQ(dm->PgConnection1().selectValue(QStringLiteral("SELECT restored_f()")).toInt(), 1);
}

TEST_F(DatabasePreparation, AMissingBlankArchiveIsReportedAndStartUpGoesOn)
{
    ProgramFolder folder;
    // The result is ignored on purpose: the file is gone afterwards whether or not the folder had
    // one.
    QFile::remove(folder.filePath(QStringLiteral("zelmodemo.zip")));
    ScratchDatabase db;
    RecordingInteraction ui;
    ui.answers = {Answer::Yes};
    StartupValues values = test::startupValuesFor(folder);
    auto dm = start(db, values);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("zelmodemo.zip")));
    EXPECT_TRUE(dm->isConnected());
}

// The first start creates titres, so that its survival after the second start means something.
TEST_F(DatabasePreparation, CommandLineValuesNeverBecomeSqlText)
{
    ProgramFolder folder;
    ScratchDatabase db;
    {
        RecordingInteraction ui;
        StartupValues values = test::startupValuesFor(folder);
        // The returned object is dropped at once, which ends its session before the second start.
        start(db, values);
    }
    RecordingInteraction ui;
    StartupValues values = test::startupValuesFor(folder);
    // Pasted into a statement, the quote and the parenthesis would end a literal and a call, and
    // DROP TABLE would run by itself. Passed as data it is just an odd role name.
    const QString evil = QStringLiteral("x'); DROP TABLE titres; --");
    auto dm = start(db, values, {QStringLiteral("owner=") + evil});
    // The unknown role is refused by the server, which says so, and the
    // start-up stops there.
    ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("does not exist")))
        << ui.messages.first().toStdString();
    EXPECT_FALSE(dm->isConnected());
    db::Connection &c = dm->PgConnection1();
    // The stopped start has no connection left, so it is opened again here. The owner value is set
    // anew on connecting, and the last check finds it character for character.
    c.connect();
    EXPECT_TRUE(dm->helpers().TableExists(QStringLiteral("titres")));
    EXPECT_EQ(text(c, QStringLiteral("SELECT current_setting('myvars.owner')")), evil);
}

// What a start that stops must leave as it found it: the catalogue, the
// bodies of the functions and the recorded version.
QString untouchedSnapshot(db::Connection &c)
{
    // Covers names, bodies and grants of the functions; the counts and the version come from
    // catalogueSnapshot, and the tests join the two. proacl is NULL while a function has its
    // default rights, and without coalesce such a function would drop out of the text. CREATE OR
    // REPLACE keeps the oid, so a changed body alters the hash but not the order.
    return c
        .selectValue(QStringLiteral(
            "SELECT md5(string_agg(p.proname || ':' || p.prosrc || ':' || coalesce(p.proacl::text, ''), '|' "
            "ORDER BY p.oid)) FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace"))
        .toString();
}

// A recorded 9.999z is above 7.035z, so the start must refuse before it changes anything.
TEST_F(DatabasePreparation, ADatabaseOfANewerVersionIsLeftUntouched)
{
    ProgramFolder folder;
    ScratchDatabase db;
    db::ConnectionSettings settings = test::programSettings(db.name());
    QString before;
    {
        RecordingInteraction ui;
        StartupValues values = test::startupValuesFor(folder);
        auto dm = start(db, values);
        ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
        // As the newer program leaves it: its own version and its own bodies.
        db::Connection &c = dm->PgConnection1();
        c.exec(QStringLiteral("UPDATE config SET lastversiondbupdate = '9.999z'"));
        // This body and the grant below are marks that a preparation would be likely to overwrite.
        // The hash in the snapshot shows whether they survived.
        c.exec(QStringLiteral("CREATE OR REPLACE FUNCTION upgradedb() RETURNS void LANGUAGE plpgsql "
                              "AS $$ BEGIN RAISE NOTICE 'newer'; END $$"));
        c.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION programsecretkey() TO PUBLIC"));
        before = catalogueSnapshot(c) + untouchedSnapshot(c);
    }
    RecordingInteraction ui;
    StartupValues values = test::startupValuesFor(folder);
    auto dm = start(db, values);
    // Comparing the whole list also proves that this is the only message.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("La base a été mise à jour par la version 9.999z ; "
                                                      "cette version (7.035z) ne peut pas l'utiliser.")});
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_FALSE(dm->isConnected());
    EXPECT_FALSE(dm->globalTables().isOpen());
    // The refused start is not connected, so the comparison uses a connection of its own.
    db::Connection c(settings);
    c.connect();
    EXPECT_EQ(catalogueSnapshot(c) + untouchedSnapshot(c), before);
}

// All five values go through one database. Each round starts once to get a sound state, records
// the value, then starts again and expects 7.035z. An empty or unreadable version counts as not
// newer and is replaced too.
TEST_F(DatabasePreparation, OlderOrEqualRecordedVersionsAreBroughtUpToDate)
{
    ProgramFolder folder;
    ScratchDatabase db;
    for (const char *recorded : {"7.035z", "7.035a", "6.999z", "", "not a version"}) {
        // Names the recorded value in failure messages, since the lines are the same for all
        // rounds.
        SCOPED_TRACE(recorded);
        {
            RecordingInteraction ui;
            StartupValues values = test::startupValuesFor(folder);
            auto dm = start(db, values);
            ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
            // Bound as a parameter, so the empty text and the one with blanks need no quoting.
            dm->PgConnection1().exec(QStringLiteral("UPDATE config SET lastversiondbupdate = :v"),
                                     {{QStringLiteral("v"), Variant(QString::fromLatin1(recorded))}});
            // As an earlier version left the key's function: executable by all.
            dm->PgConnection1().exec(
                QStringLiteral("GRANT EXECUTE ON FUNCTION programsecretkey() TO PUBLIC"));
        }
        RecordingInteraction ui;
        StartupValues values = test::startupValuesFor(folder);
        auto dm = start(db, values);
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(dm->isConnected());
        EXPECT_EQ(text(dm->PgConnection1(), QStringLiteral("SELECT lastversiondbupdate FROM config")),
                  QStringLiteral("7.035z"));
        // The list must hold a single entry: postgres may execute (X), granted by postgres. A
        // right for PUBLIC would show as an entry with nothing before the equals sign. In the
        // round with 7.035z this proves that the rights are restored even when the version already
        // matches.
        EXPECT_EQ(text(dm->PgConnection1(),
                       QStringLiteral("SELECT proacl::text FROM pg_proc WHERE proname = 'programsecretkey'")),
                  QStringLiteral("{postgres=X/postgres}"));
    }
}

// Login roles of the server for one test, dropped at its end.
class ScratchRoles
{
public:
    // Roles belong to the whole server and would outlive the scratch database. The tests declare
    // this object after the database and before the TDM, so the session ends first, then the role
    // goes, then the database.
    ~ScratchRoles()
    {
        for (const QString &role : m_roles)
            test::adminExec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role).toStdString());
    }
    QString create(const QString &stem)
    {
        // The process id keeps test programs running side by side apart, as in
        // zelmo_norights_4711.
        const QString role = QStringLiteral("zelmo_%1_%2").arg(stem).arg(QCoreApplication::applicationPid());
        // Clears a role of the same name left by a run that ended before its destructor.
        test::adminExec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role).toStdString());
        EXPECT_EQ(test::adminExec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role).toStdString()), "");
        m_roles << role;
        return role;
    }

private:
    QStringList m_roles;
};

// The stranger can log in, but is no member of postgres, so the switch to the owner role fails and
// the start must end there with the catalogue unchanged.
TEST_F(DatabasePreparation, ARoleWithoutRightsStopsWithTheServersMessage)
{
    ProgramFolder folder;
    ScratchDatabase db;
    {
        RecordingInteraction ui;
        StartupValues values = test::startupValuesFor(folder);
        start(db, values);
        ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    }
    ScratchRoles roles;
    const QString stranger = roles.create(QStringLiteral("norights"));
    // A separate session under the usual program settings, since the snapshots have to be readable
    // before and after the refused start.
    db::Connection c(test::programSettings(db.name()));
    c.connect();
    const QString before = catalogueSnapshot(c) + untouchedSnapshot(c);

    RecordingInteraction ui;
    // A Yes is kept ready so that a question asked by mistake would have visible results.
    ui.answers = {Answer::Yes};
    StartupValues values = test::startupValuesFor(folder);
    auto dm = start(db, values, {QStringLiteral("user=") + stranger});
    ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui.messages.first(), QStringLiteral("permission denied to set role \"postgres\""));
    EXPECT_TRUE(ui.questions.isEmpty()) << ui.questions.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(dm->isConnected());
    EXPECT_EQ(catalogueSnapshot(c) + untouchedSnapshot(c), before);
}

// A role that may switch to its owner role but holds no right on the tables
// still sees them in the catalogue: no blank database is offered over them.
TEST_F(DatabasePreparation, TablesTheOwnerCannotReadAreNoEmptyDatabase)
{
    ProgramFolder folder;
    ScratchDatabase db;
    {
        RecordingInteraction ui;
        StartupValues values = test::startupValuesFor(folder);
        start(db, values);
        ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    }
    ScratchRoles roles;
    const QString clerk = roles.create(QStringLiteral("noread"));
    RecordingInteraction ui;
    ui.answers = {Answer::Yes};
    StartupValues values = test::startupValuesFor(folder);
    // A role may always switch to itself, so this start gets past the step that stopped the
    // stranger and reaches the check for an empty database.
    auto dm = start(db, values, {QStringLiteral("user=") + clerk, QStringLiteral("owner=") + clerk});
    EXPECT_TRUE(ui.questions.isEmpty()) << ui.questions.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("backup.sql"))));
}

// Session settings vanish with the server process that held them, so a reconnect has to set them
// again.
TEST_F(DatabasePreparation, CloseGlobalTablesReconnectsWithTheSessionValues)
{
    ProgramFolder folder;
    ScratchDatabase db;
    RecordingInteraction ui;
    StartupValues values = test::startupValuesFor(folder);
    auto dm = start(db, values, {QStringLiteral("owner=postgres")});
    ASSERT_TRUE(dm->globalTables().isOpen());
    db::Connection &c = dm->PgConnection1();
    // The server process id identifies the session: a different one afterwards proves a real
    // reconnect. The reference c stays usable, as the same Connection object is connected again.
    const QString pidBefore = text(c, QStringLiteral("SELECT pg_backend_pid()"));
    dm->CloseGlobalTables();
    EXPECT_FALSE(dm->globalTables().isOpen());
    ASSERT_TRUE(dm->isConnected());
    EXPECT_NE(text(c, QStringLiteral("SELECT pg_backend_pid()")), pidBefore);
    EXPECT_EQ(text(c, QStringLiteral("SELECT current_setting('myvars.owner')")), QStringLiteral("postgres"));
    EXPECT_EQ(text(c, QStringLiteral("SELECT current_setting('myvars.schema')")), QStringLiteral("public"));
    EXPECT_EQ(text(c, QStringLiteral("SHOW search_path")), QStringLiteral("public, main"));
    // Closing reconnects but does not reopen the tables; that takes this separate call.
    dm->OpenGlobalTables();
    EXPECT_TRUE(dm->globalTables().isOpen());
    EXPECT_EQ(dm->globalTables().config(QStringLiteral("lastversiondbupdate")).toString(),
              QStringLiteral("7.035z"));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
}

// Tries a script name with a folder part during a start, then a bare name through
// ReloadStatementsCode on the same database.
TEST_F(DatabasePreparation, AStatementsScriptOutsideTheProgramFolderIsRefused)
{
    ProgramFolder folder;
    ScratchDatabase db;
    {
        RecordingInteraction ui;
        StartupValues values = test::startupValuesFor(folder);
        auto dm = start(db, values);
        // The older version gives the second start an upgrade to do, in which the script named
        // here is looked up.
        dm->PgConnection1().exec(QStringLiteral(
            "UPDATE config SET statementsversion = '../elsewhere.sql', lastversiondbupdate = '7.000'"));
    }
    RecordingInteraction ui;
    StartupValues values = test::startupValuesFor(folder);
    auto dm = start(db, values);
    ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("../elsewhere.sql")));
    // The refusal also holds back the new version number, just as a failing script does.
    EXPECT_EQ(text(dm->PgConnection1(), QStringLiteral("SELECT lastversiondbupdate FROM config")),
              QStringLiteral("7.000"));

    // A bare name beside the program is loaded.
    folder.write(QStringLiteral("decomptes-2.0.sql"),
                 "CREATE OR REPLACE FUNCTION statements_v2() RETURNS int "
                 "LANGUAGE sql AS $$ SELECT 2 $$;\n");
    // The blanks around the name are there to be trimmed before the file is looked up.
    dm->PgConnection1().exec(QStringLiteral("UPDATE config SET statementsversion = ' decomptes-2.0.sql '"));
    // Clears the refusal from before, so that the next check sees only what the reload reports.
    ui.messages.clear();
    EXPECT_TRUE(dm->ReloadStatementsCode());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dm->PgConnection1().selectValue(QStringLiteral("SELECT statements_v2()")).toInt(), 2);
}

} // namespace
} // namespace zelmo
