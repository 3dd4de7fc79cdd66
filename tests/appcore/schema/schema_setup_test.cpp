// Running the set-up scripts: again and again, from two workstations at
// once, for two program schemas in one database, and through the blank
// database archive.
#include "appcore/db/Connection.h"
#include "appcore/setup/SqlScriptRunner.h"
#include "appcore/startup/BlankDatabaseArchive.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace zelmo;

namespace
{

// Everything is returned as text, which is why the tests compare counts with strings such as "0"
// and "1".
QString value(db::Connection &conn, const QString &sql)
{
    return conn.selectValue(sql).toString();
}

// Session values and search path as the start-up sets them.
void prepareSession(db::Connection &conn, const QString &schema)
{
    // The last argument, false, makes the value last for the session. A value local to the
    // transaction would be gone by the next statement when no transaction is open.
    conn.exec(QStringLiteral("SELECT set_config('myvars.owner', current_user, false)"));
    conn.exec(QStringLiteral("SELECT set_config('myvars.schema', :s, false)"),
              {{QStringLiteral("s"), schema}});
}

} // namespace

// Runs the set-up, makes changes as a user would, runs it again and compares both the catalogue
// and the data with what was noted before the second run.
TEST(SchemaSetup, RunningTheScriptsAgainChangesNothing)
{
    ZELMO_REQUIRE_PG();
    test::ScratchDatabase db;
    ASSERT_EQ(test::createSchema(db.conninfo()), "");
    db::Connection conn(test::programSettings(db.name()));
    conn.connect();
    // What users did in between stays as they left it.
    conn.execScript(
        QStringLiteral("UPDATE typesdistributeurs SET libelle = 'Digital' WHERE idtypedistributeur = 4;"
                       "DELETE FROM naturescontrats WHERE libelle = 'Cession';"
                       "INSERT INTO titres (nom) VALUES ('Mine')"));
    // Taken after the user's changes and right before the second run, so any difference found
    // later comes from that run.
    const QStringList before = test::catalogueSnapshot(db.conninfo());
    // A sequence moves even when the insert that drew from it is then skipped as a conflict.
    // Comparing last_value therefore shows attempts to insert that leave no row behind.
    const QString sequence =
        value(conn, QStringLiteral("SELECT last_value FROM typesdistributeurs_idtypedistributeur_seq"));
    // Changes to audited tables are logged, so an equal count shows that the second run did not
    // rewrite such rows, not even with the same values.
    const QString logged = value(conn, QStringLiteral("SELECT count(*) FROM audit.logged_actions"));

    ASSERT_EQ(test::createSchema(db.conninfo()), "");

    EXPECT_EQ(test::catalogueSnapshot(db.conninfo()), before);
    EXPECT_EQ(
        value(conn, QStringLiteral("SELECT libelle FROM typesdistributeurs WHERE idtypedistributeur = 4")),
        QStringLiteral("Digital"));
    // The deleted reference row must not come back: the set-up may fill a new table but must not
    // restore what a user removed.
    EXPECT_EQ(value(conn, QStringLiteral("SELECT count(*) FROM naturescontrats WHERE libelle = 'Cession'")),
              QStringLiteral("0"));
    EXPECT_EQ(value(conn, QStringLiteral("SELECT last_value FROM typesdistributeurs_idtypedistributeur_seq")),
              sequence);
    EXPECT_EQ(value(conn, QStringLiteral("SELECT count(*) FROM audit.logged_actions")), logged);
}

// A database from before the unique index, where two closings of a payee
// raced: the copies of one balance are the doubled balance, one goes; two
// different balances for one closing cannot be told apart, both stay and the
// index waits until they are settled (the integrity checks list them).
TEST(SchemaSetup, BalancesWrittenTwiceForOneClosingGetTheUniqueIndexWhenSafe)
{
    ZELMO_REQUIRE_PG();
    test::ScratchDatabase db;
    ASSERT_EQ(test::createSchema(db.conninfo()), "");
    db::Connection conn(test::programSettings(db.name()));
    conn.connect();
    // Gives '1' when the index exists, is unique and has exactly these columns in this order, and
    // '0' otherwise.
    const QString index =
        QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'benefcontrats_cloture_key'"
                       " AND indexdef LIKE 'CREATE UNIQUE INDEX%(idbeneficiaire, idcontrat, datecloture)'");
    // A fresh schema has the index already, so the test drops it below to get the older state.
    ASSERT_EQ(value(conn, index), QStringLiteral("1"));
    const QString rows =
        QStringLiteral("SELECT string_agg(idsoldebenef || ':' || solde, ' ' ORDER BY idsoldebenef)"
                       " FROM benefcontrats");
    // Rows 1 and 2 are copies of one balance, and row 3 is for another contract. Rows 4, 5 and 6
    // share one closing with the balances 10, 12 and 10. Rows 7 and 8 are equal but have no payee.
    conn.execScript(QStringLiteral(
        "DROP INDEX benefcontrats_cloture_key;"
        "INSERT INTO benefcontrats (idsoldebenef, idbeneficiaire, idcontrat, solde, datecloture) VALUES"
        " (1, 1, 1, 713.2, '2024-03-31'), (2, 1, 1, 713.2, '2024-03-31'), (3, 1, 2, 5, '2024-03-31'),"
        " (4, 2, 1, 10, '2024-03-31'), (5, 2, 1, 12, '2024-03-31'), (6, 2, 1, 10, '2024-03-31'),"
        " (7, NULL, 1, 1, '2024-03-31'), (8, NULL, 1, 1, '2024-03-31')"));

    ASSERT_EQ(test::createSchema(db.conninfo()), "");
    // Row 2 goes as a copy of 1 and row 6 as a copy of 4, so the lowest key of equal rows is kept.
    // Rows 4 and 5 differ in their balance and both stay. Rows 7 and 8 stay because a unique index
    // does not treat NULLs as equal.
    EXPECT_EQ(value(conn, rows), QStringLiteral("1:713.2 3:5 4:10 5:12 7:1 8:1"));
    // Rows 4 and 5 still share payee, contract and date, so the unique index cannot exist yet. The
    // set-up must nevertheless finish without an error.
    EXPECT_EQ(value(conn, index), QStringLiteral("0"));

    // Settles the conflict by hand, as a user would. Row 5 is then alone for its closing and the
    // next run can create the index.
    conn.exec(QStringLiteral("DELETE FROM benefcontrats WHERE idsoldebenef = 4"));
    ASSERT_EQ(test::createSchema(db.conninfo()), "");
    EXPECT_EQ(value(conn, index), QStringLiteral("1"));
    // Rows 7 and 8 are still there beside the index, so creating it did not cost any row without a
    // payee.
    EXPECT_EQ(value(conn, rows), QStringLiteral("1:713.2 3:5 5:12 7:1 8:1"));
}

TEST(SchemaSetup, TwoWorkstationsStartingTogetherBothCommit)
{
    ZELMO_REQUIRE_PG();
    test::ScratchDatabase db;
    // Each thread writes to its own string, and both are read only after the joins, so no lock is
    // needed. The checks also wait until then, which keeps assertions out of the threads.
    std::string first, second;
    std::thread a([&] { first = test::createSchema(db.conninfo()); });
    std::thread b([&] { second = test::createSchema(db.conninfo()); });
    a.join();
    b.join();
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");

    // A second database, set up by one run alone, serves as the reference. An equal snapshot shows
    // that the race neither doubled an object nor lost one.
    test::ScratchDatabase single;
    ASSERT_EQ(test::createSchema(single.conninfo()), "");
    EXPECT_EQ(test::catalogueSnapshot(db.conninfo()), test::catalogueSnapshot(single.conninfo()));
}

// The start-up hands each script whole to the database layer (nothing in
// them may look like one of its :name parameters), in one transaction that
// stays open until the whole preparation is done: meanwhile the other
// workstations keep writing.
TEST(SchemaSetup, ARestartRunsThroughTheDatabaseLayerWithoutBlockingOtherWorkstations)
{
    ZELMO_REQUIRE_PG();
    // This connection comes with the schema already built, so the scripts below run over existing
    // objects, as they do at a restart.
    test::SchemaConnection scratch;
    db::Connection &conn = scratch.connection;
    prepareSession(conn, QStringLiteral("public"));
    // Opens the transaction that ends with the COMMIT near the end of the test. The locks taken by
    // the statements in between are held until then.
    conn.exec(QStringLiteral("BEGIN"));
    // The order matters: the scripts are loaded before the call to upgradedb(), and the audit
    // script before the call to addaudittrailsupport().
    for (const char *file : {"qelCommonFunctions.sql", "sql-functions.sql", "upgradedb-zelmo.sql"})
        ASSERT_NO_THROW(conn.execScript(setup::readScriptFile(test::resourcePath(QLatin1String(file)))))
            << file;
    conn.exec(QStringLiteral("SELECT upgradedb()"));
    ASSERT_NO_THROW(
        conn.execScript(setup::readScriptFile(test::resourcePath(QStringLiteral("qelaudittrail.sql")))));
    conn.exec(QStringLiteral("SELECT addaudittrailsupport()"));
    for (const char *file : {"decomptes-1.0.sql", "decomptes-new.sql"})
        ASSERT_NO_THROW(conn.execScript(setup::readScriptFile(test::resourcePath(QLatin1String(file)))))
            << file;

    // A separate session plays the other workstation, since a session never waits for its own
    // locks.
    db::Connection other(test::programSettings(scratch.database.name()));
    other.connect();
    // A lock held by the restart would make these fail instead of waiting.
    other.exec(QStringLiteral("SET lock_timeout = '5s'"));
    // Writes to several tables and calls two server functions while the first transaction is still
    // open. contrats has no rows here, but the UPDATE still needs its lock on the table, so it
    // would run into a conflicting one all the same.
    EXPECT_NO_THROW(other.execScript(QStringLiteral(
        "INSERT INTO ventes (qte) VALUES (1); INSERT INTO titres (nom) VALUES ('t');"
        "INSERT INTO groupesdepays (nom) VALUES ('g'); INSERT INTO typesdistributeurs (libelle) VALUES ('x');"
        "UPDATE contrats SET notes = 'n'; SELECT arrondis(1.005), onlyascii('x')")));

    conn.exec(QStringLiteral("COMMIT"));
    // The one row was written by the other session, so its work was committed and is visible
    // beside that of the restart.
    EXPECT_EQ(value(conn, QStringLiteral("SELECT count(*) FROM ventes")), QStringLiteral("1"));
}

TEST(SchemaSetup, TwoProgramSchemasInOneDatabaseAreEachAudited)
{
    ZELMO_REQUIRE_PG();
    test::ScratchDatabase db;
    ASSERT_EQ(test::createSchema(db.conninfo(), QStringLiteral("public")), "");
    ASSERT_EQ(test::createSchema(db.conninfo(), QStringLiteral("label2")), "");

    db::Connection first(test::programSettings(db.name(), QStringLiteral("public")));
    db::Connection second(test::programSettings(db.name(), QStringLiteral("label2")));
    first.connect();
    second.connect();
    // current_schema() lets the same query answer for either connection. EXCEPT takes away the
    // tables known to the audit, and the last condition those that are left unaudited on purpose,
    // so 0 means that none was forgotten.
    const QString unaudited = QStringLiteral(
        "SELECT count(*) FROM (SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"
        " EXCEPT SELECT auditedtable FROM audit.tableslist) t"
        " WHERE tablename NOT IN ('debug', 'pays', 'sprd', 'secretkey') AND tablename NOT LIKE 'tmp%'");
    EXPECT_EQ(value(first, unaudited), QStringLiteral("0"));
    EXPECT_EQ(value(second, unaudited), QStringLiteral("0"));
    EXPECT_EQ(value(first, QStringLiteral("SELECT count(*) FROM audit.tableslist")),
              value(second, QStringLiteral("SELECT count(*) FROM audit.tableslist")));

    // Written through one schema and looked up in the log through the other: both share the audit
    // tables, and the logged schema name is what tells equal table names apart.
    second.exec(QStringLiteral("INSERT INTO titres (nom) VALUES ('Label 2 title')"));
    EXPECT_EQ(
        value(first,
              QStringLiteral(
                  "SELECT schema_name || '.' || table_name FROM audit.logged_actions JOIN audit.logged_rows"
                  " USING (idaction)"
                  " WHERE new_row LIKE '%Label 2 title%'")),
        QStringLiteral("label2.titres"));
    // The title went into label2 alone; the table of the same name in public stays empty.
    EXPECT_EQ(value(first, QStringLiteral("SELECT count(*) FROM titres")), QStringLiteral("0"));
    // Each schema reaches the extensions through "main".
    EXPECT_EQ(value(second, QStringLiteral("SELECT lower(onlyascii(unaccent('Réunion')))")),
              QStringLiteral("reunion"));
}

// Builds one database from the archive and another from the scripts, then compares their
// catalogues, so a schema change that did not get into the archive shows up here.
TEST(SchemaSetup, BlankDatabaseThroughTheScriptRunnerGivesTheSchemaOfUpgradedb)
{
    ZELMO_REQUIRE_PG();
    QTemporaryDir dir;
    const QString sqlFile = extractZipMember(test::resourcePath(QStringLiteral("zelmodemo.zip")),
                                             QStringLiteral("backup.sql"), dir.path());
    const QString script = withoutOwnerChanges(setup::readScriptFile(sqlFile));
    // The script must not set a search path or name a schema, because it has to land in the schema
    // the session has chosen. COPY is ruled out as well, so the data has to come as ordinary
    // statements.
    EXPECT_FALSE(script.contains(QStringLiteral("COPY "), Qt::CaseInsensitive));
    EXPECT_FALSE(script.contains(QStringLiteral("search_path"), Qt::CaseInsensitive));
    EXPECT_FALSE(script.contains(QStringLiteral("public."), Qt::CaseInsensitive));

    // Restored as the start-up does: outside a transaction, every failing
    // statement reported and skipped.
    test::ScratchDatabase restored;
    db::Connection conn(test::programSettings(restored.name()));
    conn.connect();
    prepareSession(conn, QStringLiteral("public"));
    QStringList errors;
    setup::SqlScriptRunner runner(conn);
    // The handler keeps references to the list above, which therefore has to live as long as the
    // runner uses it. Each entry carries the line number of its statement in the script.
    runner.setErrorHandler([&](const db::DbError &e, const setup::ScriptStatement &st) {
        errors << QStringLiteral("line %1: %2").arg(st.line).arg(e.message());
        return setup::SqlScriptRunner::ErrorAction::Continue;
    });
    const setup::ScriptRunResult result = runner.run(script);
    // Checked before the result so that a failure prints the full list of messages instead of a
    // bare false.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(result.ok());

    // The same scripts and upgradedb() on an empty database.
    test::ScratchDatabase upgraded;
    db::Connection conn2(test::programSettings(upgraded.name()));
    conn2.connect();
    prepareSession(conn2, QStringLiteral("public"));
    setup::SqlScriptRunner runner2(conn2);
    for (const char *file : {"qelCommonFunctions.sql", "sql-functions.sql", "upgradedb-zelmo.sql"})
        ASSERT_TRUE(runner2.runFile(test::resourcePath(QLatin1String(file))).ok()) << file;
    // Running the files does not complete the schema; this call builds it and must follow them.
    conn2.exec(QStringLiteral("SELECT upgradedb()"));

    const QStringList expected = test::catalogueSnapshot(upgraded.conninfo());
    // Two empty snapshots would agree with each other, so the reference has to have a plausible
    // size first.
    ASSERT_GT(expected.size(), 600);
    const QStringList got = test::catalogueSnapshot(restored.conninfo());
    // Both directions are collected: a column added by the scripts but not in the archive is
    // listed as missing, one dropped from the scripts but still in the archive as extra. A changed
    // line appears once in each list.
    QStringList missing, extra;
    for (const QString &line : expected)
        if (!got.contains(line))
            missing << line;
    for (const QString &line : got)
        if (!expected.contains(line))
            extra << line;
    EXPECT_TRUE(missing.isEmpty() && extra.isEmpty())
        << "resources/zelmodemo.zip is out of date (run scripts/make-blank-database.sh)\nmissing:\n"
        << missing.join(QLatin1Char('\n')).toStdString() << "\nextra:\n"
        << extra.join(QLatin1Char('\n')).toStdString();
}
