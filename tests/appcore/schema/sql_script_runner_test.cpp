// Running a script statement by statement: errors stop the run or are
// skipped as the caller decides, progress climbs to 100, and the text
// reaches the server as written.
#include "appcore/db/Connection.h"
#include "appcore/setup/SqlScriptRunner.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using setup::SqlScriptRunner;

namespace
{

// Both members are pointers because the connection can only be set up once the scratch database
// has a name. They are destroyed in reverse order of declaration, so conn goes before the db it
// was opened on; keep that order.
class ScriptRunner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        db = std::make_unique<test::ScratchDatabase>();
        conn = std::make_unique<db::Connection>(test::programSettings(db->name()));
        conn->connect();
    }
    std::unique_ptr<test::ScratchDatabase> db;
    std::unique_ptr<db::Connection> conn;
};

// The middle statement fails because its table does not exist, while the first and third can
// succeed on a fresh database. The position of the error therefore shows in which tables exist
// after a run.
const QString failingScript = QStringLiteral("CREATE TABLE a (x int);\n"
                                             "INSERT INTO nosuchtable VALUES (1);\n"
                                             "CREATE TABLE b (x int);\n");

} // namespace

TEST_F(ScriptRunner, StopsAtTheFirstErrorUnlessTheHandlerGoesOn)
{
    SqlScriptRunner stopping(*conn);
    setup::ScriptRunResult r = stopping.run(failingScript);
    // With no handler set the run ends at the INSERT: one success, one failure, and the third
    // statement is not counted at all.
    EXPECT_EQ(r.succeeded, 1);
    EXPECT_EQ(r.failed, 1);
    EXPECT_FALSE(r.completed);
    EXPECT_TRUE(r.lastError.contains(QStringLiteral("nosuchtable"))) << r.lastError.toStdString();
    // The double negative passes when the value is null. to_regclass gives NULL for an unknown
    // table instead of an error, so this says that b was not created.
    EXPECT_FALSE(conn->selectValue(QStringLiteral("SELECT to_regclass('b')")).isNull() == false);

    SqlScriptRunner going(*conn);
    QList<int> failedLines;
    QStringList failedTexts;
    going.setErrorHandler([&](const db::DbError &, const setup::ScriptStatement &st) {
        failedLines << st.line;
        failedTexts << st.text;
        return SqlScriptRunner::ErrorAction::Continue;
    });
    r = going.run(failingScript);
    EXPECT_EQ(r.succeeded, 1); // "a" exists already
    EXPECT_EQ(r.failed, 2);
    // completed tells that the end of the script was reached, not that each statement worked.
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(failedLines, (QList<int>{1, 2}));
    // The handler receives the statement without its closing semicolon.
    EXPECT_EQ(failedTexts.value(1), QStringLiteral("INSERT INTO nosuchtable VALUES (1)"));
    EXPECT_FALSE(conn->selectValue(QStringLiteral("SELECT to_regclass('b')")).isNull());
}

TEST_F(ScriptRunner, ReportsProgressUpTo100)
{
    QString script;
    for (int i = 0; i < 40; ++i)
        script += QStringLiteral("SELECT %1;\n").arg(i);
    QList<int> seen;
    SqlScriptRunner runner(*conn);
    runner.setProgressHandler([&](int percent) { seen << percent; });
    EXPECT_TRUE(runner.run(script).ok());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), 100);
    // Equal neighbours pass is_sorted, so a percentage may be reported twice but may not go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.size(), 10);
}

// Colons, question marks and ampersands mean nothing to the runner.
TEST_F(ScriptRunner, SendsStatementsAsWritten)
{
    SqlScriptRunner runner(*conn);
    const setup::ScriptRunResult r =
        runner.run(QStringLiteral("CREATE TABLE t (a int[], s text);\n"
                                  "INSERT INTO t VALUES ((ARRAY[1,2,3])[2:3], ':name &macro ?');\n"
                                  "DO $$ DECLARE n int := 2; BEGIN UPDATE t SET s = s || n; END $$;\n"));
    EXPECT_TRUE(r.ok()) << r.lastError.toStdString();
    // The DO block appends n = 2 to the text, giving ":name &macro ?2". The slice [2:3] of {1,2,3}
    // adds "{2,3}".
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT s || a::text FROM t")).toString(),
              QStringLiteral(":name &macro ?2{2,3}"));
}

TEST_F(ScriptRunner, ReadsAFileAsUtf8WithoutItsByteOrderMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sql"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split after the mark because C is a hex digit: written in one piece, \xBF
    // would swallow it and the start of CREATE would be lost.
    f.write("\xEF\xBB\xBF"
            "CREATE TABLE r (t text); INSERT INTO r VALUES ('Réunion');");
    // Closing flushes the buffered bytes, without which runFile could read an empty file.
    f.close();
    SqlScriptRunner runner(*conn);
    EXPECT_TRUE(runner.runFile(path).ok());
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT t FROM r")).toString(), QStringLiteral("Réunion"));
    // A file that cannot be found raises an exception instead of coming back as a failed result.
    EXPECT_THROW(runner.runFile(dir.filePath(QStringLiteral("missing.sql"))), std::runtime_error);
}
