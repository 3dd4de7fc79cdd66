/*
 * Exercises the connection against a real PostgreSQL server: connecting and reconnecting,
 * parameters, errors, notices, cancelling from another thread, the refusal of stacked statements,
 * and nested transactions. Tests work on a scratch connection or database and call
 * ZELMO_REQUIRE_PG before touching the server. Failures surface as DbError, whose kind tells where
 * the error arose and whose state is the server's own code. Many tests end with a simple query to
 * prove that the session survived the failure.
 */
#include "appcore/db/BackgroundStatement.h"
#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"
#include "tests/support/ScratchConnection.h"

#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace zelmo;
using namespace zelmo::db;
using zelmo::test::ScratchConnection;
using zelmo::test::ScratchDatabase;
using zelmo::test::scratchSettings;

namespace
{

TEST(ConnectionTest, FailedConnectGivesServerMessageWithoutPassword)
{
    ZELMO_REQUIRE_PG();
    ConnectionSettings s;
    // Host, port and user are those of the test server, so the missing database is what makes the
    // connect fail and the error text names it.
    s.host = test::pgServer().host;
    s.port = test::pgServer().port;
    s.user = test::pgServer().user;
    s.database = QStringLiteral("no_such_database_zelmo");
    s.password = QStringLiteral("s3cret-pass");
    Connection c(s);
    try {
        c.connect();
        FAIL() << "connect succeeded";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Connection);
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_database_zelmo"))) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("s3cret-pass")));
    }
    EXPECT_FALSE(c.isOpen());
    // The description of the settings must hide the password as well, since it may be shown or
    // logged.
    EXPECT_FALSE(s.describe().contains(QStringLiteral("s3cret")));
    EXPECT_THROW(c.exec(QStringLiteral("SELECT 1")), DbError);
}

TEST(ConnectionTest, AfterConnectHookAndSearchPathRunOnEveryConnect)
{
    ZELMO_REQUIRE_PG();
    ScratchDatabase db;
    ConnectionSettings s = scratchSettings(db, QStringLiteral("Zelmo 7.035z"));
    // A schema name with capitals and a space works in search_path only when quoted; the SHOW
    // below checks that the quotes were added.
    s.searchPath = {QStringLiteral("Mixed Case"), QStringLiteral("public")};
    Connection c(s);
    int calls = 0;
    c.setAfterConnect([&](Connection &conn) {
        ++calls;
        // The false makes the setting last for the session instead of the current transaction, so
        // later statements still see it.
        conn.exec(QStringLiteral("SELECT set_config('myvars.owner', :o, false)"), {{"o", "owner_role"}});
    });
    c.connect();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT current_setting('myvars.owner')")).toString(),
              "owner_role");
    EXPECT_EQ(c.selectValue(QStringLiteral("SHOW search_path")).toString().toStdString(),
              "\"Mixed Case\",\"public\"");
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT current_setting('application_name')")).toString(),
              "Zelmo 7.035z");

    // Overwrites the value first, so that finding owner_role after the reconnect proves the hook
    // ran again in the new session.
    c.exec(QStringLiteral("SELECT set_config('myvars.owner', 'changed', false)"));
    c.reconnect();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT current_setting('myvars.owner')")).toString(),
              "owner_role");
}

TEST(ConnectionTest, UnknownParameterNameIsRefused)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    try {
        // The text has no :b, and a value without a place is an error, not something to ignore.
        // The message names the parameter at fault.
        sc.connection.exec(QStringLiteral("SELECT :a"), {{"a", 1}, {"b", 2}});
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Parameter);
        EXPECT_TRUE(e.message().contains(QStringLiteral("'b'")));
    }
}

TEST(ConnectionTest, ServerErrorCarriesStateAndLeavesSessionUsable)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    try {
        sc.connection.exec(QStringLiteral("SELECT * FROM missing_table"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Server);
        // PostgreSQL's code for an undefined table. Code and text are kept apart, so the message
        // below is the bare server sentence without a prefix.
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
        EXPECT_EQ(e.message(), QStringLiteral("relation \"missing_table\" does not exist"));
    }
    EXPECT_EQ(sc.connection.selectValue(QStringLiteral("SELECT 41 + 1")).toInt(), 42);
}

// The status bar shows the server's version and whether the session is
// encrypted; a closed connection has neither.
TEST(ConnectionTest, ServerVersionTextAndTlsStateFollowTheSession)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    const QString version = sc.connection.serverVersionText();
    EXPECT_FALSE(version.contains(QLatin1Char(' '))) << version.toStdString();
    // The server number holds the major version above its last four digits: 160003 / 10000 gives
    // 16, the part of "16.3" before the dot.
    EXPECT_EQ(version.section(QLatin1Char('.'), 0, 0).toInt(), sc.connection.serverVersion() / 10000);
    EXPECT_FALSE(sc.connection.usesTls());

    Connection closed;
    EXPECT_TRUE(closed.serverVersionText().isEmpty());
    EXPECT_FALSE(closed.usesTls());
}

TEST(ConnectionTest, ExecTextRunsOneStatementExactlyAsWritten)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    // ":n" here is an array bound, not a parameter.
    const ResultSet rs =
        sc.connection.execText(QStringLiteral("SELECT (ARRAY[1,2,3])[1:n] FROM (SELECT 2 AS n) s;"));
    // With n = 2 the slice [1:n] yields the first two elements, which come back as a list of
    // integers.
    EXPECT_TRUE(rs.value(0, 0) == Variant(QVector<qint64>{1, 2}));
    // exec does read :n as a parameter, and no value was given for it.
    EXPECT_THROW(sc.connection.exec(QStringLiteral("SELECT (ARRAY[1,2,3])[1:n] FROM (SELECT 2 AS n) s")),
                 DbError);
}

// Whatever slips into a statement's text cannot stack a second statement:
// the database layer refuses a text of two statements on every path but
// the script path named for it, which runs them all.
TEST(ConnectionTest, ATextOfTwoStatementsIsRefusedOutsideTheScriptPath)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    Connection &c = sc.connection;
    const QString two = QStringLiteral("CREATE TABLE stacked (v int); INSERT INTO stacked VALUES (1)");
    // to_regclass gives NULL for a missing table instead of raising an error, so this can be asked
    // after each attempt.
    const QString created = QStringLiteral("SELECT to_regclass('stacked') IS NOT NULL");
    // Runs one path and expects a DbError with state 42601, a syntax error. It then checks that
    // the table is absent, because an error alone would not show that the first statement had not
    // run. The path's name goes into the failure output.
    auto refused = [&](const std::function<void()> &run, const char *path) {
        try {
            run();
            ADD_FAILURE() << path << " ran two statements";
        } catch (const DbError &e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("42601")) << path << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(c.selectValue(created).toBool()) << path;
    };
    refused([&] { c.exec(two); }, "exec without parameters");
    refused(
        [&] {
            // The text needs a place for x: a value whose name does not occur in it would be
            // refused as a parameter error, without the expected state.
            c.exec(two + QStringLiteral(" WHERE :x"), {{QStringLiteral("x"), Variant(true)}});
        },
        "exec with parameters");
    refused([&] { c.execText(two); }, "execText");
    // Starts with a SELECT so that the text opens as a query returning a row, which is what this
    // path normally gets.
    refused([&] { c.selectValue(QStringLiteral("SELECT 1; ") + two); }, "selectValue");
    refused(
        [&] {
            Query q(c);
            q.setSql(two);
            q.execute();
        },
        "Query");
    refused(
        [&] { c.forEachRow(QStringLiteral("SELECT 1; ") + two, {}, [](const ResultSet &) { return true; }); },
        "forEachRow");
    {
        BackgroundStatement background(c);
        bool failed = false;
        QObject::connect(&background, &BackgroundStatement::failed, [&] { failed = true; });
        ASSERT_TRUE(background.startText(two));
        // The worker reports by signal, not by exception, so the refused helper cannot be used
        // here, and the flag may be read only after the run has ended.
        background.wait();
        EXPECT_TRUE(failed);
    }
    EXPECT_FALSE(c.selectValue(created).toBool()) << "BackgroundStatement::startText";
    // A statement ended by a semicolon (and a comment) is still one.
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT 7; -- seven")).toInt(), 7);

    // Must stay last: it creates the table whose absence the checks above rely on. The single row
    // shows that both statements ran.
    c.execScript(two);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT count(*) FROM stacked")).toInt(), 1);
}

TEST(TransactionGuardTest, RollsBackUnlessCommittedAndNests)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    Connection &c = sc.connection;
    c.exec(QStringLiteral("CREATE TABLE t (v int)"));
    {
        // The guard leaves its scope without a commit, so its destructor rolls the insert back and
        // the session returns to idle.
        TransactionGuard tx(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        EXPECT_EQ(c.transactionStatus(), TransactionStatus::InTransaction);
    }
    EXPECT_EQ(c.transactionStatus(), TransactionStatus::Idle);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);

    {
        TransactionGuard outer(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        {
            // A guard opened inside another undoes or keeps its own part alone. Value 2 goes with
            // this one, while 1 and 3 stay until the outer commit.
            TransactionGuard inner(c);
            c.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        } // inner rolled back alone
        {
            TransactionGuard inner(c);
            c.exec(QStringLiteral("INSERT INTO t VALUES (3)"));
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT string_agg(v::text, ',' ORDER BY v) FROM t")).toString(),
              "1,3");

    // After an error the transaction is dead: commit must not look like success.
    auto failedCommit = [&] {
        TransactionGuard tx(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES (9)"));
        EXPECT_THROW(c.exec(QStringLiteral("SELECT 1/0")), DbError);
        // PostgreSQL answers a COMMIT in a failed transaction with a rollback and no error, so the
        // guard itself has to throw. The session must be idle afterwards, ready for the next
        // transaction.
        tx.commit();
    };
    EXPECT_THROW(failedCommit(), DbError);
    EXPECT_EQ(c.transactionStatus(), TransactionStatus::Idle);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT count(*) FROM t WHERE v = 9")).toInt(), 0);
}

TEST(ConnectionTest, NoticesArriveInOrderWhileTheStatementRuns)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    Connection &c = sc.connection;
    QStringList received;
    QStringList severities;
    // The lists are filled while exec runs; they are complete when it returns, with no event loop
    // involved.
    c.setNoticeHandler([&](const Notice &n) {
        received << n.message;
        severities << n.severity;
    });
    c.exec(QStringLiteral("DO $$ BEGIN FOR i IN 1..5 LOOP RAISE NOTICE 'step %', i; END LOOP; "
                          "RAISE WARNING 'done'; END $$"));
    EXPECT_EQ(received, (QStringList{"step 1", "step 2", "step 3", "step 4", "step 5", "done"}));
    EXPECT_EQ(severities.first(), QStringLiteral("NOTICE"));
    EXPECT_EQ(severities.last(), QStringLiteral("WARNING"));
}

TEST(ConnectionTest, CancelStopsALongStatementFromAnotherThread)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    // The copy has its own session and its own application name, and starts closed, hence the
    // connect. Blocking it leaves sc.connection free.
    std::unique_ptr<Connection> worker = sc.connection.privateCopy(QStringLiteral("zelmo-worker"));
    worker->connect();
    std::atomic<bool> done{false};
    // Written by the thread and read only after join, so it needs no lock; done is atomic because
    // the loop polls it while the thread runs.
    std::optional<DbError> error;
    const auto started = std::chrono::steady_clock::now();
    std::thread t([&] {
        // An exception leaving a thread's function would end the whole program, so the error is
        // kept and checked by the main thread.
        try {
            worker->exec(QStringLiteral("SELECT pg_sleep(30)"));
        } catch (const DbError &e) {
            error = e;
        }
        done = true;
    });
    // A cancel that arrives before the statement starts does nothing: repeat.
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        worker->cancel();
    }
    t.join();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->isCancelled()) << error->what();
    // PostgreSQL's code for a cancelled query, which is what isCancelled has to recognise.
    EXPECT_EQ(error->sqlState(), QStringLiteral("57014"));
    EXPECT_LT(elapsed, std::chrono::seconds(20)); // far below the 30 s sleep
    // The session is still usable.
    EXPECT_EQ(worker->selectValue(QStringLiteral("SELECT current_setting('application_name')")).toString(),
              "zelmo-worker");
}

} // namespace
