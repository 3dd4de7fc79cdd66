/*
 * These tests drive RuleChecker with small XML rule files whose queries run on a scratch table. A
 * rule file is written, setup loads it, then runTests counts defects or executeAction runs one
 * action by its id. Results are read from checker.tests(), from checker.message(), from the
 * recorded questions and messages, and from the table itself. Statements that must change rows
 * wait for a Yes from the recorder, so answers are set before the action.
 */
#include "appcore/rules/RuleChecker.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/ScratchConnection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::test::RecordingInteraction;

namespace
{

// A scratch table `t` with 12 rows (a = 1..12) and rule files written on demand.
struct RuleCheckerFixture : ::testing::Test {
    std::unique_ptr<test::ScratchConnection> pg;
    RecordingInteraction interaction;
    QTemporaryDir dir;
    RuleChecker checker;
    // What the checker hands to its query callback, one "param|sql" entry per call.
    QStringList cte;

    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        pg = std::make_unique<test::ScratchConnection>();
        pg->connection.execScript(QStringLiteral("CREATE TABLE t (a integer); "
                                           "INSERT INTO t SELECT generate_series(1, 12)"));
    }
    db::Connection &cnx() { return pg->connection; }
    QString write(const QByteArray &content)
    {
        // The path is the same on each call and the file is truncated, so a second write replaces
        // the rules that a checker has already loaded.
        const QString path = dir.filePath(QStringLiteral("rules.xml"));
        // The file is closed when this local goes out of scope, which puts the content on disk
        // before the returned path is used.
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }
    void setup(const QByteArray &content, const QString &keyField = QString(), int keyValue = -1)
    {
        checker.setInteraction(interaction);
        checker.setup(cnx(), write(content), keyField, keyValue,
                      [this](const QString &param, const QString &sql) { cte << param + "|" + sql; });
    }
    // Gives the names in the order the checker currently holds its tests, which a run may change.
    QStringList names() const
    {
        QStringList out;
        for (const RuleTestRow &row : checker.tests())
            out << row.test.name;
        return out;
    }
};

// Action ids run through the whole file and do not restart per test: 1 is the first Lister, 2 the
// second, 3 Trois, 4 Bizarre and 5 Casse. On the 12 rows the searches give 0, 12 and 0. The < sign
// must be escaped because the SQL is XML text.
const QByteArray kTwoTests = R"(<queries>
  <query><search name="Propre">SELECT count(*) AS cnt FROM t WHERE a > 100</search>
    <action caption="Lister" type="cte" param="list">SELECT * FROM t WHERE a > 100</action></query>
  <query><search name="Douze">SELECT count(*) AS cnt FROM t</search>
    <action caption="Lister" type="cte" param="list">SELECT * FROM t</action>
    <action caption="Trois" type="exec">UPDATE t SET a = a + 1000 WHERE a &lt;= 3</action></query>
  <query><search name="Inconnue">SELECT 0 AS cnt</search>
    <action caption="Bizarre" type="drop">SELECT 1</action>
    <action caption="Casse" type="exec">UPDATE t SET a = 'x'</action></query>
</queries>)";

TEST_F(RuleCheckerFixture, TestsWithDefectsComeFirstAfterARun)
{
    setup(kTwoTests);
    EXPECT_EQ(checker.message(), QStringLiteral("Appuyez sur \"Tester\""));
    EXPECT_EQ(names(), (QStringList{"Propre", "Douze", "Inconnue"}));
    for (const RuleTestRow &row : checker.tests())
        EXPECT_EQ(row.icon, TestIcon::NotRun);

    ASSERT_TRUE(checker.runTests());
    EXPECT_EQ(names(), (QStringList{"Douze", "Propre", "Inconnue"})) << "equal counts keep file order";
    EXPECT_EQ(checker.tests()[0].result, 12);
    EXPECT_EQ(checker.tests()[0].icon, TestIcon::Defects);
    EXPECT_EQ(checker.tests()[1].result, 0);
    EXPECT_EQ(checker.tests()[1].icon, TestIcon::Clean);
    // The prompt gives way to what the run found.
    EXPECT_EQ(checker.message(), QStringLiteral("Tests effectués : 1 en défaut sur 3"));

    // A reload resets the results and goes back to file order.
    checker.loadRules();
    EXPECT_EQ(names(), (QStringList{"Propre", "Douze", "Inconnue"}));
    EXPECT_EQ(checker.tests()[1].icon, TestIcon::NotRun);
    EXPECT_EQ(checker.message(), QStringLiteral("Appuyez sur \"Tester\""));
}

TEST_F(RuleCheckerFixture, ExecAnsweredYesReportsTheRowsItChanged)
{
    setup(kTwoTests);
    interaction.answers = {Answer::Yes};
    // Rows 1, 2 and 3 match a <= 3 and become 1001 to 1003, hence the count of 3 both in the
    // message and in the table.
    checker.executeAction(3);
    ASSERT_EQ(interaction.questions.size(), 1);
    EXPECT_EQ(interaction.questions[0],
              QStringLiteral("Trois\r\nVoulez-vous vraiment exécuter cette opération ?"));
    EXPECT_EQ(checker.message(), QStringLiteral("3 ligne(s) affectée(s)"));
    EXPECT_EQ(cnx().selectValue(QStringLiteral("SELECT count(*) FROM t WHERE a > 1000")).toInt(), 3);
    EXPECT_TRUE(interaction.messages.isEmpty());
}

TEST_F(RuleCheckerFixture, CancelledExecRunsNothingAndKeepsTheMessage)
{
    setup(kTwoTests);
    interaction.answers = {Answer::Yes, Answer::Cancel};
    checker.executeAction(3);
    // A second run would match no row, since the first moved all three past 1000, and would report
    // 0. The message still saying 3 is therefore what proves that nothing ran; the row count alone
    // could not.
    checker.executeAction(3);
    EXPECT_EQ(interaction.questions.size(), 2);
    EXPECT_EQ(checker.message(), QStringLiteral("3 ligne(s) affectée(s)"));
    EXPECT_EQ(cnx().selectValue(QStringLiteral("SELECT count(*) FROM t WHERE a > 1000")).toInt(), 3);
}

TEST_F(RuleCheckerFixture, FailedExecClearsThePreviousCountAndShowsItsError)
{
    setup(kTwoTests);
    interaction.defaultAnswer = Answer::Yes;
    checker.executeAction(3);
    ASSERT_EQ(checker.message(), QStringLiteral("3 ligne(s) affectée(s)"));
    // Action 5 puts a text into an integer column, which PostgreSQL refuses. The old count must
    // go, or it would look like the result of this action.
    checker.executeAction(5);
    EXPECT_EQ(checker.message(), QString());
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].startsWith(QStringLiteral("Erreur SQL\r\nUPDATE t SET a = 'x'\r\n")))
        << interaction.messages[0].toStdString();
}

TEST_F(RuleCheckerFixture, ActionsAreFoundByIdAmongAllTests)
{
    setup(kTwoTests);
    checker.executeAction(2); // the first action of the second test
    EXPECT_EQ(cte, (QStringList{"list|SELECT * FROM t"}));

    // Action 4 exists but has a type the checker does not know, and no action has id 42. Both end
    // in a message, not an exception.
    checker.executeAction(4);
    checker.executeAction(42);
    EXPECT_EQ(interaction.messages, (QStringList{"Unknown action type drop", "vt2/action introuvable ?!?"}));

    RuleChecker bare;
    bare.setInteraction(interaction);
    // Without a callback a "cte" action has nowhere to send its query, and this too must be
    // reported rather than called.
    bare.setup(cnx(), write(kTwoTests), QString(), -1, nullptr);
    bare.executeAction(1);
    EXPECT_EQ(interaction.messages.last(), QStringLiteral("OnQueryBotCte not assigned !"));
}

TEST_F(RuleCheckerFixture, KeyParameterReachesTestsAndRepairsThatUseIt)
{
    // With the key at 10, rows 11 and 12 are above it, so the first search gives 2. The second
    // search does not mention :seuil and must still run, giving 1.
    setup(R"(<queries>
      <query><search name="Au-dessus">SELECT count(*) AS cnt FROM t WHERE a > :seuil</search>
        <action caption="Baisser" type="exec">UPDATE t SET a = 0 WHERE a > :seuil</action></query>
      <query><search name="Sans clé">SELECT count(*) AS cnt FROM t WHERE a = 1</search></query>
    </queries>)",
          QStringLiteral("seuil"), 10);
    ASSERT_TRUE(checker.runTests());
    EXPECT_EQ(checker.tests()[0].result, 2);
    EXPECT_EQ(checker.tests()[1].result, 1);
    interaction.defaultAnswer = Answer::Yes;
    // The repair gets the same key value as the search, so it changes the same two rows.
    checker.executeAction(1);
    EXPECT_EQ(checker.message(), QStringLiteral("2 ligne(s) affectée(s)"));
}

TEST_F(RuleCheckerFixture, AFailingTestStopsTheRunAndKeepsEarlierResults)
{
    setup(R"(<queries>
      <query><search name="Un">SELECT 4 AS cnt</search></query>
      <query><search name="Cassé">SELECT count(*) AS cnt FROM nulle_part</search></query>
      <query><search name="Trois">SELECT 9 AS cnt</search></query>
    </queries>)");
    // The second search names a table that does not exist. The first keeps its result of 4, and
    // the third is not run although it would succeed by itself.
    EXPECT_FALSE(checker.runTests());
    // File order is kept: the stopped run did not move any test.
    EXPECT_EQ(names(), (QStringList{"Un", "Cassé", "Trois"}));
    EXPECT_EQ(checker.tests()[0].result, 4);
    EXPECT_EQ(checker.tests()[1].icon, TestIcon::NotRun);
    EXPECT_EQ(checker.tests()[2].icon, TestIcon::NotRun);
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].contains(QStringLiteral("nulle_part")));
}

TEST_F(RuleCheckerFixture, AFailedReloadKeepsTheTestsShown)
{
    const QString path = write(kTwoTests);
    checker.setup(cnx(), path, QString(), -1, nullptr);
    // Cuts the XML short at the path the checker already has, so the next load fails while
    // parsing.
    write("<queries><query>");
    EXPECT_THROW(checker.loadRules(), RuleFileError);
    // The three tests loaded before must still be there, so a reload may not drop the old list
    // until the new file has been read.
    EXPECT_EQ(names().size(), 3);
}

} // namespace
