/*
 * Runs statements on a worker's private connection and checks how their notices, results, errors
 * and cancellations come back, then checks row by row reading on the ordinary connection. A worker
 * takes one statement at a time, reports through signals, and can be started again once it has
 * finished. Long server sleeps stand for slow work, and elapsed times well below the sleep show
 * that a cancel really ended it. The streaming tests stop reading early, by return value or by
 * exception, and then use the same session again.
 */
#include "appcore/db/BackgroundStatement.h"
#include "appcore/db/TransactionGuard.h"
#include "tests/support/ScratchConnection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace zelmo;
using namespace zelmo::db;
using zelmo::test::ScratchConnection;

namespace
{

// QSignalSpy::wait() only sees emissions after it starts, and the worker may
// have finished before; this waits for the count instead.
bool waitForCount(QSignalSpy &spy, qsizetype count)
{
    // Up to 200 waits of 100 ms, so about 20 seconds before giving up. Each wait runs the event
    // loop, and a signal ends it early.
    for (int i = 0; i < 200 && spy.size() < count; ++i)
        spy.wait(100);
    return spy.size() >= count;
}

TEST(BackgroundStatementTest, ForwardsNoticesThenResult)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    // The second argument becomes the application_name of the worker's session, which the script
    // reads back as its result.
    BackgroundStatement worker(sc.connection, QStringLiteral("zelmo-calc"));
    QStringList notices;
    QObject::connect(&worker, &BackgroundStatement::notice, [&](const QString &m) { notices << m; });
    QSignalSpy finished(&worker, &BackgroundStatement::finished);
    // Two statements in one text need startScript. The result kept is that of the last one, the
    // SELECT.
    ASSERT_TRUE(
        worker.startScript(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'one'; RAISE NOTICE 'two'; END $$; "
                                          "SELECT current_setting('application_name')")));
    ASSERT_TRUE(waitForCount(finished, 1));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(notices, (QStringList{"one", "two"}));
    EXPECT_EQ(worker.result().value(0, 0).toString(), QStringLiteral("zelmo-calc"));
}

TEST(BackgroundStatementTest, CancelEndsALongStatementWithACancelError)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    BackgroundStatement worker(sc.connection);
    QSignalSpy noticed(&worker, &BackgroundStatement::notice);
    QSignalSpy failed(&worker, &BackgroundStatement::failed);
    QSignalSpy finished(&worker, &BackgroundStatement::finished);
    ASSERT_TRUE(
        worker.start(QStringLiteral("DO $$ BEGIN RAISE NOTICE 'started'; PERFORM pg_sleep(30); END $$")));
    ASSERT_TRUE(waitForCount(noticed, 1)); // the statement is running on the server
    // A start during a run is refused by returning false, and the running statement goes on
    // undisturbed.
    EXPECT_FALSE(worker.start(QStringLiteral("SELECT 1")));
    worker.cancel();
    ASSERT_TRUE(waitForCount(finished, 1));
    // A cancelled run emits both signals: failed, whose second argument says it was a cancel, and
    // finished with false.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.at(0).at(1).toBool());
    EXPECT_FALSE(finished.at(0).at(0).toBool());

    // The private connection is reused for the next statement.
    ASSERT_TRUE(worker.start(QStringLiteral("SELECT 7")));
    // The spy keeps the emission of the cancelled run, so the second run is awaited as a count of
    // 2.
    ASSERT_TRUE(waitForCount(finished, 2));
    EXPECT_EQ(worker.result().value(0, 0).toInt(), 7);
}

// A cancel that reaches the server before the statement has begun is dropped
// there: whenever "Interrompre" comes, right after the start or a little
// later, the run ends at once, and so does a worker destroyed while it runs.
TEST(BackgroundStatementTest, ACancelSentAnyTimeAfterTheStartEndsTheRun)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    BackgroundStatement worker(sc.connection);
    QSignalSpy failed(&worker, &BackgroundStatement::failed);
    QSignalSpy finished(&worker, &BackgroundStatement::finished);
    // Steps the cancel through 21 moments, from 0 to 20 ms after the start, to catch it before,
    // during and after the statement's arrival at the server.
    for (int delayMs = 0; delayMs <= 20; ++delayMs) {
        SCOPED_TRACE(delayMs);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(worker.start(QStringLiteral("SELECT pg_sleep(30)")));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        worker.cancel();
        // The spies are not cleared between rounds: the round with delay 0 expects 1 emission, the
        // one with delay 20 expects 21.
        ASSERT_TRUE(waitForCount(finished, delayMs + 1));
        EXPECT_LT(clock.elapsed(), 10000);
        ASSERT_EQ(failed.size(), delayMs + 1);
        EXPECT_TRUE(failed.last().at(1).toBool());
    }

    // Cancelled and waited for at once, as a window closed during a run.
    for (int delayMs = 0; delayMs <= 20; ++delayMs) {
        SCOPED_TRACE(delayMs);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(worker.start(QStringLiteral("SELECT pg_sleep(30)")));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        worker.cancel();
        // Blocks here without running an event loop, so the cancel has to take effect with no help
        // from this thread.
        worker.wait();
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_FALSE(worker.isRunning());
    }
    QElapsedTimer clock;
    clock.start();
    {
        // The inner scope puts the destructor between the two clock readings. It has to end the
        // statement itself, since nobody calls cancel, or the test would last the full 30 seconds.
        BackgroundStatement dropped(sc.connection);
        ASSERT_TRUE(dropped.start(QStringLiteral("SELECT pg_sleep(30)")));
    }
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(ForEachRowTest, StreamsRowsAndStopsEarly)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    qint64 sum = 0;
    const qint64 seen =
        sc.connection.forEachRow(QStringLiteral("SELECT g AS n FROM generate_series(1, :last) g"),
                                 {{"last", 1000}}, [&](const ResultSet &row) {
                                     // The handler gets each row as a result set of its own, hence
                                     // row index 0.
                                     sum += row.value(0, "n").toInt64();
                                     return true;
                                 });
    EXPECT_EQ(seen, 1000);
    // 1000 * 1001 / 2, so no row was skipped or delivered twice.
    EXPECT_EQ(sum, 500500);

    const qint64 stoppedAt =
        sc.connection.forEachRow(QStringLiteral("SELECT g FROM generate_series(1, 1000000) g"), {},
                                 [&](const ResultSet &row) { return row.value(0, 0).toInt() < 10; });
    // The row on which the handler returns false is counted too: 1 to 9 continue, 10 stops.
    EXPECT_EQ(stoppedAt, 10);
    EXPECT_THROW(
        sc.connection.forEachRow(QStringLiteral("SELECT 1/0"), {}, [](const ResultSet &) { return true; }),
        DbError);
    // Neither the early stop nor the division error may leave the connection busy, or this query
    // would fail.
    EXPECT_EQ(sc.connection.selectValue(QStringLiteral("SELECT 5")).toInt(), 5);
}

// The caller's writes before and after an early stop are all kept.
TEST(ForEachRowTest, StoppingEarlyInsideATransactionLeavesItUsable)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    sc.connection.exec(QStringLiteral("CREATE TEMP TABLE kept (n int)"));
    {
        TransactionGuard tx(sc.connection);
        sc.connection.exec(QStringLiteral("INSERT INTO kept VALUES (1)"));
        qint64 sum = 0;
        // The series is far longer than what is read, so plenty of rows are still outstanding when
        // the handler stops at 2500.
        const qint64 seen =
            sc.connection.forEachRow(QStringLiteral("SELECT g FROM generate_series(1, :last) g"),
                                     {{"last", 5000000}}, [&](const ResultSet &row) {
                                         sum += row.value(0, 0).toInt();
                                         return row.value(0, 0).toInt() < 2500;
                                     });
        EXPECT_EQ(seen, 2500);
        EXPECT_EQ(sum, 2500 * 2501 / 2);
        // A second full read in the same transaction shows that the stopped one left nothing open
        // behind it.
        EXPECT_EQ(sc.connection.forEachRow(QStringLiteral("SELECT g FROM generate_series(1, 3) g"), {},
                                           [](const ResultSet &) { return true; }),
                  3);
        // A handler that fails stops the reading the same way.
        EXPECT_THROW(sc.connection.forEachRow(QStringLiteral("SELECT g FROM generate_series(1, 5000000) g"),
                                              {},
                                              [](const ResultSet &row) -> bool {
                                                  // The exception must reach the caller with its own
                                                  // type, not wrapped in a DbError, and leave the
                                                  // transaction able to take the next INSERT.
                                                  if (row.value(0, 0).toInt() == 10)
                                                      throw std::runtime_error("stop");
                                                  return true;
                                              }),
                     std::runtime_error);
        sc.connection.exec(QStringLiteral("INSERT INTO kept VALUES (2)"));
        tx.commit();
    }
    // 1 + 2: an aborted transaction would have lost both inserts, and a rollback of the reading
    // alone must not take the first one with it.
    EXPECT_EQ(sc.connection.selectValue(QStringLiteral("SELECT sum(n) FROM kept")).toInt(), 3);
}

} // namespace
