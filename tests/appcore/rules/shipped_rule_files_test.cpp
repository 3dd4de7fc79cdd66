/*
 * Runs the rule files CheckRI.xml and PreFlightChecks.xml through RuleChecker against a PostgreSQL
 * database, to show that their SQL runs and finds what it should. Each test builds its own
 * SchemaConnection, loads the demo data where it needs it, and adds broken rows on top when a rule
 * has to report something. The checker is given its interaction, then set up, then run; results
 * are read from tests(), and repairs go through executeAction or straight to the connection.
 * RecordingInteraction collects messages, so an empty list means that nothing was reported.
 */
#include "appcore/rules/RuleChecker.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::test::RecordingInteraction;
using zelmo::test::SchemaConnection;

namespace
{

// A file that cannot be opened is reported with EXPECT because ASSERT returns without a value and
// so needs a void function; the caller then gets an empty string.
QString readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Runs every test and every listing of a rule file; no statement may fail.
void runEverything(db::Connection &cnx, const QString &file, const QString &language)
{
    RecordingInteraction interaction;
    RuleChecker checker;
    checker.setInteraction(interaction);
    QStringList listings;
    QStringList repairs; // run by the hosting window statement by statement
    checker.setLanguage(language);
    // The callback sorts the SQL it receives by param: without one it is a plain listing, with one
    // it is a script for the hosting window. It captures the local lists by reference, so they
    // must exist while actions are executed.
    checker.setup(
        cnx, test::resourcePath(file), QString(), -1,
        [&](const QString &param, const QString &sql) { (param.isEmpty() ? listings : repairs) << sql; });
    // Without this check an empty rule file would pass, since the loops below would have nothing
    // to do. ASSERT leaves only this helper, not the calling test.
    ASSERT_FALSE(checker.tests().isEmpty());
    EXPECT_TRUE(checker.runTests()) << interaction.messages.join("\n").toStdString();
    for (const RuleTestRow &row : checker.tests()) {
        EXPECT_NE(row.icon, TestIcon::NotRun) << row.test.name.toStdString();
        // Only cte actions are executed here; they hand their SQL to the callback, which queues it
        // for the loops below. The exec repairs of CheckRI.xml have their own test further down.
        for (const RuleAction &action : row.test.actions)
            if (action.type == QLatin1String("cte"))
                checker.executeAction(action.id);
    }
    for (const QString &sql : listings)
        EXPECT_NO_THROW(cnx.exec(sql)) << sql.toStdString();
    // A repair may hold several statements, hence execScript where a listing takes exec.
    for (const QString &sql : repairs)
        EXPECT_NO_THROW(cnx.execScript(sql)) << sql.toStdString();
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join("\n").toStdString();
}

TEST(ShippedRuleFiles, EveryTestAndListingRunsOnAnEmptyAndOnTheDemoDatabase)
{
    ZELMO_REQUIRE_PG();
    SchemaConnection pg;
    // The first pass works without the demo data and in French, the second on the demo rows and in
    // English, so both language variants of the files are loaded.
    for (const char *file : {"CheckRI.xml", "PreFlightChecks.xml"}) {
        SCOPED_TRACE(file);
        runEverything(pg.connection, QString::fromLatin1(file), QStringLiteral("fr"));
    }
    // loadDemo returns an error text, so an empty string means success.
    ASSERT_EQ(test::loadDemo(pg.database.conninfo()), "");
    for (const char *file : {"CheckRI.xml", "PreFlightChecks.xml"}) {
        SCOPED_TRACE(file);
        runEverything(pg.connection, QString::fromLatin1(file), QStringLiteral("en"));
    }
}

TEST(ShippedRuleFiles, TheDemoDatabaseBreaksNoReferentialRule)
{
    ZELMO_REQUIRE_PG();
    SchemaConnection pg;
    ASSERT_EQ(test::loadDemo(pg.database.conninfo()), "");
    RecordingInteraction interaction;
    RuleChecker checker;
    checker.setInteraction(interaction);
    checker.setup(pg.connection, test::resourcePath(QStringLiteral("CheckRI.xml")), QString(), -1, nullptr);
    ASSERT_TRUE(checker.runTests());
    for (const RuleTestRow &row : checker.tests())
        EXPECT_EQ(row.result, 0) << row.test.name.toStdString();
}

// Every repair of CheckRI.xml, run on a database that breaks its rule,
// brings its test to 0 and leaves the sound rows of the demo alone.
TEST(ShippedRuleFiles, EveryRepairBringsItsTestToZero)
{
    ZELMO_REQUIRE_PG();
    SchemaConnection pg;
    ASSERT_EQ(test::loadDemo(pg.database.conninfo()), "");
    const QStringList linkTables = {"titrecontrat",
                                    "titresupport",
                                    "castings",
                                    "canauxvente",
                                    "paliers",
                                    "equivalences",
                                    "lienscontratscategories",
                                    "coffrets",
                                    "lienssupportscategories",
                                    "taglinks",
                                    "codes"};
    // Counted before the fixture adds its broken rows, so the same counts must come back once the
    // repairs have dealt with them.
    QHash<QString, int> soundRows;
    for (const QString &table : linkTables)
        soundRows[table] = pg.connection.selectValue("SELECT count(*) FROM " + table).toInt();
    pg.connection.execScript(readFile(test::fixturePath(QStringLiteral("rules/broken-references.sql"))));

    RecordingInteraction interaction;
    // Any question asked during a repair gets a yes, so the repair goes ahead.
    interaction.defaultAnswer = Answer::Yes;
    RuleChecker checker;
    checker.setInteraction(interaction);
    checker.setup(pg.connection, test::resourcePath(QStringLiteral("CheckRI.xml")), QString(), -1, nullptr);
    ASSERT_TRUE(checker.runTests());
    // Keeps the results of the first run, so the loop does not depend on the checker's own rows
    // while executeAction works on it.
    const QVector<RuleTestRow> broken = checker.tests();
    for (const RuleTestRow &row : broken) {
        SCOPED_TRACE(row.test.name.toStdString());
        EXPECT_GT(row.result, 0) << "the fixture must break every rule";
        const auto repair = std::find_if(row.test.actions.begin(), row.test.actions.end(),
                                         [](const RuleAction &a) { return a.type == QLatin1String("exec"); });
        // Missing indexes and constraints are repaired by their host window's "setri" script.
        const auto script =
            std::find_if(row.test.actions.begin(), row.test.actions.end(), [](const RuleAction &a) {
                return a.type == QLatin1String("cte") && a.param == QLatin1String("setri");
            });
        // An exec action is preferred; the setri script is used only when there is none. A rule
        // with neither stops the test at the ASSERT below, before the end iterator is
        // dereferenced.
        if (repair == row.test.actions.end() && script != row.test.actions.end()) {
            pg.connection.execScript(script->sql);
        } else {
            ASSERT_NE(repair, row.test.actions.end()) << "every rule has a repair";
            checker.executeAction(repair->id);
            EXPECT_TRUE(checker.message().endsWith(QStringLiteral("ligne(s) affectée(s)")));
        }
        // Runs the rule's SQL again directly, because row.result still holds the count from before
        // the repair.
        EXPECT_EQ(pg.connection.selectValue(row.test.sql).toInt(), 0);
    }
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join("\n").toStdString();

    // A second run over all rules catches a repair that undid an earlier one.
    ASSERT_TRUE(checker.runTests());
    for (const RuleTestRow &row : checker.tests())
        EXPECT_EQ(row.result, 0) << row.test.name.toStdString();
    // The equivalence without contract (9002) names nothing and stays.
    soundRows["equivalences"] += 1;
    for (const QString &table : linkTables)
        EXPECT_EQ(pg.connection.selectValue("SELECT count(*) FROM " + table).toInt(), soundRows[table])
            << table.toStdString();
    // The contract without payee was linked to its artist's only payee.
    EXPECT_EQ(pg.connection.selectValue("SELECT idbeneficiaire FROM liencontratbenef WHERE idcontrat = 9001")
                  .toInt(),
              4);
    // Of a balance written twice for one closing, the last one written stays.
    EXPECT_EQ(pg.connection
                  .selectValue("SELECT string_agg(idsoldebenef || ':' || solde, ' ') FROM benefcontrats"
                               " WHERE datecloture = '2019-12-31'")
                  .toString(),
              QStringLiteral("9002:-420.5"));
    EXPECT_EQ(
        pg.connection
            .selectValue("SELECT count(*) FROM pg_indexes WHERE indexname = 'benefcontrats_cloture_key'")
            .toInt(),
        1);
    // The sales lines keep their rows, without the dangling references.
    EXPECT_EQ(pg.connection
                  .selectValue("SELECT count(*) FROM ventes WHERE idvente IN (9001, 9002, 9003) "
                               "AND idcode IS NULL AND idtitre IS DISTINCT FROM 99999 AND idsupport IS NULL")
                  .toInt(),
              3);
    // References to deleted reference rows are cleared (shown empty), the
    // sound ones of the same rows kept.
    EXPECT_EQ(
        pg.connection
            .selectValue("SELECT format('%s|%s,%s,%s|%s,%s,%s|%s|%s,%s|%s', c.idsociete,"
                         " s2.idtypesupport, s2.idcatprix, s2.categoriesupport,"
                         " s1.idtypesupport, s1.idcatprix, s1.categoriesupport, d.idtypedistributeur,"
                         " v5.iddistributeur, v5.idpays, v4.iddistributeur)"
                         " FROM contrats c, supports s1, supports s2, distributeurs d, ventes v4, ventes v5"
                         " WHERE c.idcontrat = 9001 AND s1.idsupport = 9001 AND s2.idsupport = 9002"
                         " AND d.iddistributeur = 9001 AND v4.idvente = 9004 AND v5.idvente = 9005")
            .toString(),
        QStringLiteral("|1,,|,,||1,|"));
}

TEST(ShippedRuleFiles, PreFlightChecksFindWhatAStatementRunNeeds)
{
    ZELMO_REQUIRE_PG();
    SchemaConnection pg;
    ASSERT_EQ(test::loadDemo(pg.database.conninfo()), "");
    // Each row is meant for particular checks: contract 9001 has no sales channel, title 9001 no
    // contract, and payee 9001 counts twice, once for the missing address and once for the NULL
    // language. Sale 9001 lacks its title and 9002 its support, while 9004 has both and a currency
    // with a rate.
    pg.connection.execScript(QStringLiteral(
        "INSERT INTO contrats (idcontrat, idad, numero, isactive) VALUES (9001, 3, 'SANS-CANAL', true);"
        "INSERT INTO titres (idtitre, nom) VALUES (9001, 'Orphelin');"
        "INSERT INTO beneficiaires (idbeneficiaire, idad, nom, enanglais) VALUES (9001, 3, 'Sans adresse', "
        "NULL);"
        "INSERT INTO ventes (idvente, idtitre, idsupport, tors, datevente, currency) VALUES "
        "  (9001, NULL, 1, 'T', '2024-03-31', 'JPY'), (9002, 1, NULL, 'S', '2024-03-31', 'jpy'),"
        "  (9003, NULL, NULL, 'T', '2023-06-30', 'CHF'), (9004, 1, 1, 'T', '2024-03-31', 'USD');"));
    RecordingInteraction interaction;
    RuleChecker checker;
    checker.setInteraction(interaction);
    checker.setup(pg.connection, test::resourcePath(QStringLiteral("PreFlightChecks.xml")), QString(), -1,
                  nullptr);
    ASSERT_TRUE(checker.runTests());
    // Keyed by the French test name. A name missing from the file would read as 0 and fail, as
    // every count expected below is above zero.
    QHash<QString, qint64> results;
    for (const RuleTestRow &row : checker.tests())
        results[row.test.name] = row.result;
    EXPECT_EQ(results.value("Contrats actifs sans canal de vente"), 1);
    EXPECT_EQ(results.value("Titres sans contrat"), 1);
    EXPECT_EQ(results.value("Bénéficiaires sans adresse"), 1);
    EXPECT_EQ(results.value("Bénéficiaires sans langue"), 1);
    // Line 9003 lies before the last closing (2023-12-31).
    EXPECT_EQ(results.value("Ventes sans support ou titre sur la période"), 2);
    EXPECT_EQ(results.value("Devises sans taux"), 1) << "JPY once, whatever its case; USD has a rate";
}

} // namespace
