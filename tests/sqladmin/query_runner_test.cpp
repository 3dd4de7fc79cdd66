#include "sqladmin/QueryParameters.h"
#include "sqladmin/QueryRunner.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScratchConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::sqladmin;

namespace
{

bool waitForEnd(QueryRunner &runner, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (runner.isExecuting() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !runner.isExecuting();
}

} // namespace

TEST(QueryRunner, StatusTexts)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    db.connection.execScript(
        QStringLiteral("CREATE TABLE t(id int); INSERT INTO t SELECT generate_series(1,5);"));
    QueryRunner runner(db.connection, QStringLiteral("test-runner"));
    const struct {
        QString sql;
        QString status;
    } cases[] = {
        {QStringLiteral("SELECT * FROM t"), QStringLiteral("5 résultat(s)")},
        {QStringLiteral("SELECT * FROM t WHERE id > 10"), QString()},
        {QStringLiteral("UPDATE t SET id = id + 10 WHERE id <= 3"),
         QStringLiteral(" (3 ligne(s) affectée(s))")},
        {QStringLiteral("DO $$ DECLARE x int; BEGIN x := 1; END $$"), QString()},
        {QStringLiteral("SELECT (ARRAY[1,2,3])[1:2], 3::text"), QStringLiteral("1 résultat(s)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        ASSERT_TRUE(runner.start(c.sql, {}, true));
        EXPECT_FALSE(runner.start(c.sql, {}, true)); // one run at a time
        ASSERT_TRUE(waitForEnd(runner));
        EXPECT_EQ(runner.outcome(), QueryRunner::NoError) << runner.error().toStdString();
        EXPECT_EQ(runner.statusText(), c.status);
    }
    ASSERT_TRUE(
        runner.start(QStringLiteral("SELECT * FROM t WHERE id > :min"), {{QStringLiteral("min"), 10}}, true));
    ASSERT_TRUE(waitForEnd(runner));
    EXPECT_EQ(runner.statusText(), QStringLiteral("3 résultat(s)"));

    ASSERT_TRUE(runner.start(QStringLiteral("SELECT * FROM nowhere"), {}, true));
    ASSERT_TRUE(waitForEnd(runner));
    EXPECT_EQ(runner.outcome(), QueryRunner::TaskError);
    EXPECT_TRUE(runner.statusText().contains(QStringLiteral("nowhere"))) << runner.statusText().toStdString();
}

TEST(QueryRunner, InterruptEndsALongStatementAndTheMainConnectionStaysFree)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    QueryRunner runner(db.connection, QStringLiteral("test-runner-sleep"));
    QSignalSpy ended(&runner, &QueryRunner::ended);
    ASSERT_TRUE(runner.start(QStringLiteral("SELECT pg_sleep(60)"), {}, true));
    QElapsedTimer t;
    t.start();
    // The main connection answers while the run goes on.
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT 41 + 1")).toInt64(), 42);
    EXPECT_TRUE(runner.isExecuting());
    const qint64 before = t.elapsed();
    runner.interrupt();
    ASSERT_TRUE(waitForEnd(runner, 2000));
    EXPECT_LT(t.elapsed() - before, 2000);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(runner.outcome(), QueryRunner::Interrupted);
    EXPECT_TRUE(runner.error().contains(QStringLiteral("cancel"))) << runner.error().toStdString();
    EXPECT_EQ(db.connection
                  .selectValue(QStringLiteral("SELECT state FROM pg_stat_activity WHERE application_name = "
                                              "'test-runner-sleep'"))
                  .toString(),
              QStringLiteral("idle"));
}

TEST(QueryRunner, ClosingMidRunCancelsAndWaits)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    QElapsedTimer t;
    {
        QueryRunner runner(db.connection, QStringLiteral("test-runner-close"));
        ASSERT_TRUE(runner.start(QStringLiteral("SELECT pg_sleep(60)"), {}, true));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        t.start();
    }
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(
        db.connection
            .selectValue(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                        "'test-runner-close' AND state = 'active'"))
            .toInt64(),
        0);
}

TEST(QueryRunner, ElapsedTextAndParameterNames)
{
    EXPECT_EQ(elapsedText(0), QStringLiteral("00:00.000"));
    EXPECT_EQ(elapsedText(61 * 1000 + 7), QStringLiteral("01:01.007"));
    EXPECT_EQ(
        statementParamNames(QStringLiteral("SELECT :A, b::int, x[1:2], ':c' FROM t WHERE d = :a OR e = :e")),
        QStringList({"a", "e"}));
    EXPECT_NO_THROW(requireAllDeclared({"a", "e"}, {"E", "a", "unused"}));
    try {
        requireAllDeclared({"a", "e"}, {"a"});
        FAIL();
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Paramètre 'e' non déclaré"));
    }
    EXPECT_THROW(requireNamedInStatement({"a"}, QStringLiteral("z")), db::DbError);
}

TEST(QueryRunner, PrivateConnectionCarriesTheSessionValues)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    db.connection.exec(QStringLiteral("SELECT set_config('myvars.owner', 'proprietaire', false)"));
    QueryRunner runner(db.connection, QStringLiteral("test-runner-session"));
    ASSERT_TRUE(runner.start(QStringLiteral("SELECT current_setting('myvars.owner') AS o"), {}, true));
    ASSERT_TRUE(waitForEnd(runner));
    EXPECT_EQ(runner.result().value(0, 0).toString(), QStringLiteral("proprietaire"));
}
