// A calculation run as the wizard drives it: the question about a run under
// way, the `calculations` log, notices, interruption, refusal and failures.
#include "royaltystatements/run/StatementRun.h"

#include "appcore/db/QueryHelpers.h"
#include "tests/royaltystatements/StatementFixture.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// Each test drives one StatementRun on the fixture's connection. Questions and messages land in
// `interaction`, which replies from `answers`, and every notice and status is appended to its list
// until a test clears it.
class StatementRunTest : public test::LabelUnTest
{
protected:
    void SetUp() override
    {
        LabelUnTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked again here before `conn` is dereferenced.
        if (IsSkipped() || HasFatalFailure())
            return;
        helpers = std::make_unique<QueryHelpers>(*conn, interaction);
        run = std::make_unique<StatementRun>(
            *conn, *helpers,
            StatementRunSession{QStringLiteral("testeur"), pgUser(), QStringLiteral("public")});
        QObject::connect(run.get(), &StatementRun::noticeReceived,
                         [this](const QString &n) { notices << n; });
        QObject::connect(run.get(), &StatementRun::statusChanged,
                         [this](const QString &s) { statuses << s; });
    }
    static QString pgUser() { return test::pgServer().user; }
    // First quarter of 2024 for payees 1 and 2. The log test expects these values as "Force
    // StartDate = False, StartDate = 2024-01-01, EndDate = 2024-03-31".
    static StatementRunRequest q1(bool newEngine = true)
    {
        StatementRunRequest r;
        r.newEngine = newEngine;
        r.payees = {1, 2};
        r.fromLastClosing = true;
        r.periodStart = QDate(2024, 1, 1);
        r.periodEnd = QDate(2024, 3, 31);
        return r;
    }
    // Waits for the end of the run; its `succeeded` and `reason`.
    std::pair<bool, QString> finish(QSignalSpy &spy)
    {
        // The end may already be recorded, and wait() only returns true for a new emission, hence
        // the isEmpty() test first. The spy must exist before start(), and the wait gives up after
        // 30 seconds.
        if (spy.isEmpty() && !spy.wait(30000))
            return {false, QStringLiteral("<no end>")};
        // Reads the first emission, so a spy kept over two runs would give the first run's result
        // again.
        return {spy.first().at(0).toBool(), spy.first().at(1).toString()};
    }

    // Declared before `run`, so it is destroyed after the run that was given a reference to it.
    std::unique_ptr<QueryHelpers> helpers;
    std::unique_ptr<StatementRun> run;
    test::RecordingInteraction interaction;
    QStringList notices;
    QStringList statuses;
};

} // namespace

TEST_F(StatementRunTest, BothEnginesComputeAndTheRunIsLogged)
{
    // Both engines run in turn on the same database and must give the same payee rows; the second
    // pass starts from the tables the first one filled.
    for (bool newEngine : {true, false}) {
        SCOPED_TRACE(newEngine ? "new engine" : "old engine");
        // Emptied for each pass, otherwise the new engine's notices and statuses would satisfy the
        // checks made on the old one.
        notices.clear();
        statuses.clear();
        QSignalSpy spy(run.get(), &StatementRun::runFinished);
        ASSERT_EQ(run->start(q1(newEngine)), StatementRun::StartResult::Started);
        const auto [ok, reason] = finish(spy);
        ASSERT_TRUE(ok) << reason.toStdString();
        EXPECT_EQ(reason, QStringLiteral("Ok"));
        test::expectRowsMatch(*conn, test::kPayeesQuery, QStringLiteral("q1/expected-payees.csv"));
        const int id = run->idCalculation();
        // In SQL, joining a NULL with || makes the whole text NULL, so this one comparison also
        // fails if the user, params or reason was left unset.
        EXPECT_EQ(
            value(QStringLiteral(
                      "SELECT username || '|' || params || '|' || reason || '|' || (stopped IS NOT NULL)"
                      " FROM calculations WHERE idcalculation = %1")
                      .arg(id)),
            QStringLiteral(
                "testeur|Force StartDate = False, StartDate = 2024-01-01, EndDate = 2024-03-31|Ok|true"));
        // Ties the work tables to the log: the id they carry is that of the run just finished.
        EXPECT_EQ(value(QStringLiteral("SELECT idcalculation FROM tmpcalcul")).toInt(), id);
        // Only the three opening statuses are fixed in order; others may come between them and the
        // last one, checked apart.
        EXPECT_EQ(statuses.mid(0, 3),
                  (QStringList{StatementRun::kRecalculCastings, StatementRun::kNormalisation,
                               StatementRun::kCalculEnCours}));
        EXPECT_EQ(statuses.last(), StatementRun::kCalculTermine);
        EXPECT_TRUE(notices.contains(QStringLiteral("maxctr: 3")));
        EXPECT_TRUE(notices.contains(QStringLiteral("status: Calcul terminé")));
    }
    // The second pass asks nothing either, because the first pass had set `stopped` on its row.
    EXPECT_TRUE(interaction.questions.isEmpty());
}

TEST_F(StatementRunTest, ARunWithoutEndAsksFirstAndCancelWritesNothing)
{
    // `stopped` is left NULL, which is what makes the row count as a run under way.
    conn->exec(QStringLiteral("INSERT INTO calculations (username, params, started)"
                              " VALUES ('autre', 'x', '2024-04-02 10:11:12')"));
    interaction.answers = {Answer::Cancel};
    QSignalSpy starting(run.get(), &StatementRun::runStarting);
    EXPECT_EQ(run->start(q1()), StatementRun::StartResult::Declined);
    // Fatal on failure, since the next check indexes the first question.
    ASSERT_EQ(interaction.questions.size(), 1);
    EXPECT_EQ(interaction.questions[0],
              QStringLiteral(
                  "Un calcul a été lancé par autre le 2024-04-02 10:11:12.\nSi vous démarrez un calcul à "
                  "votre tour, vous aurez l'un et l'autre des résultats erronés.\nSouhaitez-vous calculer "
                  "malgré tout ?"));
    EXPECT_EQ(starting.count(), 0);
    // The one row is the planted one: declining comes before the run logs itself.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM calculations")), QStringLiteral("1"));

    // The planted row is still open, so the second start needs an answer again, this time to go
    // on.
    interaction.answers = {Answer::Yes};
    QSignalSpy spy(run.get(), &StatementRun::runFinished);
    ASSERT_EQ(run->start(q1()), StatementRun::StartResult::Started);
    EXPECT_TRUE(finish(spy).first);
    // Going on despite the question leaves the new user's name on the other run's row.
    EXPECT_EQ(value(QStringLiteral("SELECT interrupt_username FROM calculations WHERE username = 'autre'")),
              QStringLiteral("testeur"));
}

TEST_F(StatementRunTest, InterruptedRunEndsAsFailedAndKeepsThePreviousResults)
{
    QSignalSpy first(run.get(), &StatementRun::runFinished);
    ASSERT_EQ(run->start(q1()), StatementRun::StartResult::Started);
    ASSERT_TRUE(finish(first).first);
    // A completed run gives real results to compare with; against empty tables the final check
    // would prove little.
    const QString before = test::dumpWorkTables(*conn);

    // Another session holds the statement lines: the run waits on them.
    db::Connection other(conn->settings());
    other.connect();
    other.exec(QStringLiteral("BEGIN"));
    // SHARE mode lets others read the table but blocks their writes, so the run stops at its first
    // write to tmpven.
    other.exec(QStringLiteral("LOCK TABLE tmpven IN SHARE MODE"));
    QSignalSpy spy(run.get(), &StatementRun::runFinished);
    ASSERT_EQ(run->start(q1()), StatementRun::StartResult::Started);
    // Interrupting before the run is blocked could miss the statement to cancel. qWaitFor also
    // keeps the event loop turning meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return someoneWaitsForALock(other); }, 20000));
    run->interrupt();
    const auto [ok, reason] = finish(spy);
    EXPECT_FALSE(ok);
    // The server's own text for a cancelled statement; the same text must reach the signal, the
    // log row and the last status.
    EXPECT_EQ(reason, QStringLiteral("canceling statement due to user request"));
    EXPECT_EQ(value(QStringLiteral("SELECT reason FROM calculations WHERE idcalculation = %1")
                        .arg(run->idCalculation())),
              reason);
    EXPECT_EQ(statuses.last(), reason);
    other.exec(QStringLiteral("ROLLBACK"));
    // The same dump as before the interrupted run: nothing it had written so far is kept.
    EXPECT_EQ(test::dumpWorkTables(*conn), before);
}

// Every castings row as it lies on disk (its place and the transaction that
// wrote it included): a rebuild to the same values still shows.
QString castingsOnDisk(db::Connection &c)
{
    // An UPDATE in PostgreSQL writes a new row version with another ctid and xmin, so the hash
    // changes even when the values do not. An empty table has no rows to aggregate and gives "0:".
    return c
        .selectValue(
            QStringLiteral("SELECT count(*) || ':' || coalesce(md5(string_agg(ctid::text || xmin::text"
                           " || c::text, '|' ORDER BY ctid)), '') FROM castings c"))
        .toString();
}

TEST_F(StatementRunTest, RefusedAndFailingRunsRecordTheServersText)
{
    // The lock held by another session: refused at once, before anything is
    // written; a computed casting edited by hand is not rebuilt under the
    // run that holds the lock.
    conn->exec(QStringLiteral("UPDATE castings SET nbtitres = nbtitres + 1 WHERE idcasting ="
                              " (SELECT min(idcasting) FROM castings WHERE nbtitres > 0)"));
    // With no open row left, start() has no question to put and goes on to the lock.
    conn->exec(QStringLiteral("UPDATE calculations SET stopped = now() WHERE stopped IS NULL"));
    const QString castings = castingsOnDisk(*conn);
    const QString calculations = value(QStringLiteral("SELECT count(*) FROM calculations"));
    // On an empty table the later comparisons would hold whatever the run did.
    ASSERT_NE(castings, QStringLiteral("0:"));
    db::Connection other(conn->settings());
    other.connect();
    other.exec(QStringLiteral("BEGIN"));
    // Held until the ROLLBACK below, so both engines meet the same lock.
    other.exec(QStringLiteral("SELECT decompteslock()"));
    for (const bool newEngine : {true, false}) {
        interaction.messages.clear();
        // The refusal is start()'s own return value; there is no runFinished to wait for.
        EXPECT_EQ(run->start(q1(newEngine)), StatementRun::StartResult::Failed);
        EXPECT_EQ(castingsOnDisk(*conn), castings);
        ASSERT_EQ(interaction.messages.size(), 1);
        // Only the opening is compared, as the rest names whoever holds the lock.
        EXPECT_TRUE(interaction.messages[0].startsWith(
            QStringLiteral("Un calcul de décomptes est déjà en cours (lancé par ")))
            << interaction.messages[0].toStdString();
        EXPECT_FALSE(run->isRunning());
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM calculations")), calculations);
    }
    other.exec(QStringLiteral("ROLLBACK"));

    // A long server message: its first 200 characters are kept.
    const QString text = QString(250, QLatin1Char('x'));
    // The trigger fires once the run is under way, so start() still returns Started and the error
    // arrives through runFinished.
    conn->execScript(
        QStringLiteral(
            "CREATE FUNCTION failing() RETURNS trigger LANGUAGE plpgsql AS"
            " $$BEGIN RAISE EXCEPTION '%1'; END$$;"
            " CREATE TRIGGER failing BEFORE INSERT ON tmpctr FOR EACH ROW EXECUTE FUNCTION failing();")
            .arg(text));
    QSignalSpy spy(run.get(), &StatementRun::runFinished);
    ASSERT_EQ(run->start(q1(false)), StatementRun::StartResult::Started);
    const auto [ok, reason] = finish(spy);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reason, text);
    // Of the 250 characters the signal carries in full, the log row keeps 200.
    EXPECT_EQ(value(QStringLiteral("SELECT reason FROM calculations WHERE idcalculation = %1")
                        .arg(run->idCalculation())),
              text.left(200));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tmpbenef")), QStringLiteral("0"));
}

TEST_F(StatementRunTest, StartFailingAfterItsRowRecordsTheEnd)
{
    // A statement-level trigger fires even when the INSERT brings no row, so any insert into
    // castings fails, whatever the data.
    conn->execScript(QStringLiteral("CREATE FUNCTION failing() RETURNS trigger LANGUAGE plpgsql AS"
                                  " $$BEGIN RAISE EXCEPTION 'castings en panne'; END$$;"
                                  " CREATE TRIGGER failing BEFORE INSERT ON castings FOR EACH STATEMENT"
                                  " EXECUTE FUNCTION failing();"));
    // Here the error comes inside start(), after the log row exists: the caller gets Failed and a
    // message, and the row must still be closed.
    EXPECT_EQ(run->start(q1(false)), StatementRun::StartResult::Failed);
    ASSERT_FALSE(interaction.messages.isEmpty());
    EXPECT_EQ(interaction.messages.last(), QStringLiteral("castings en panne"));
    EXPECT_EQ(value(QStringLiteral("SELECT reason || '|' || (stopped IS NOT NULL) FROM calculations")),
              QStringLiteral("castings en panne|true"));
    EXPECT_FALSE(run->isRunning());
    // The old engine's transaction was rolled back: the lock is free again.
    EXPECT_EQ(
        value(QStringLiteral("SELECT pg_try_advisory_lock(702350002,"
                             " (SELECT oid FROM pg_namespace WHERE nspname = current_schema())::int)::text")),
        QStringLiteral("true"));
}

TEST_F(StatementRunTest, ClosingTheWindowMidRunCancelsWaitsAndRecordsTheEnd)
{
    db::Connection other(conn->settings());
    other.connect();
    other.exec(QStringLiteral("BEGIN"));
    other.exec(QStringLiteral("LOCK TABLE tmpven IN SHARE MODE"));
    ASSERT_EQ(run->start(q1()), StatementRun::StartResult::Started);
    // Blocks until the worker has ended, so the log row can be read at once, with no signal to
    // wait for.
    run->cancelAndWait();
    EXPECT_FALSE(run->isRunning());
    EXPECT_EQ(
        value(QStringLiteral("SELECT (stopped IS NOT NULL) || '|' || (reason <> 'Ok') FROM calculations")),
        QStringLiteral("true|true"));
    other.exec(QStringLiteral("ROLLBACK"));

    // The cancelled worker's messages do not reach the next run.
    QSignalSpy spy(run.get(), &StatementRun::runFinished);
    ASSERT_EQ(run->start(q1()), StatementRun::StartResult::Started);
    const auto [ok, reason] = finish(spy);
    EXPECT_TRUE(ok) << reason.toStdString();
    // A late end from the cancelled run would show here as a second emission.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(StatementRunTest, SolidarityLevyWarningIsShownOnceAndTheRunGoesOn)
{
    conn->exec(QStringLiteral("UPDATE config SET decpreluniquesolidarite = 7.5, decprelsoc = 2"));
    QSignalSpy spy(run.get(), &StatementRun::runFinished);
    ASSERT_EQ(run->start(q1()), StatementRun::StartResult::Started);
    EXPECT_TRUE(finish(spy).first);
    // Comparing the whole list proves both the text and that it came once.
    EXPECT_EQ(interaction.messages, QStringList{StatementRun::kSolidarityWarning});
}

// The run's start time is the session clock's, not the wall clock's.
TEST_F(StatementRunTest, TheStartTimeComesFromTheSessionsClock)
{
    // Passed by address, so it is declared before `timed` and outlives it.
    Clock fixed;
    fixed.setFixed(QDateTime(QDate(2024, 4, 2), QTime(10, 30)));
    StatementRun timed(
        *conn, *helpers,
        StatementRunSession{QStringLiteral("testeur"), pgUser(), QStringLiteral("public"), &fixed});
    QSignalSpy spy(&timed, &StatementRun::runFinished);
    ASSERT_EQ(timed.start(q1()), StatementRun::StartResult::Started);
    EXPECT_EQ(timed.startTime(), QDateTime(QDate(2024, 4, 2), QTime(10, 30)));
    EXPECT_TRUE(finish(spy).first);
}

TEST_F(StatementRunTest, TwoRunsAtOnceOneWinsAndTheTablesHoldItsResults)
{
    // A session is not blocked by locks it holds itself, so the second run needs its own
    // connection to compete.
    db::Connection secondMain(conn->settings());
    secondMain.connect();
    QueryHelpers secondHelpers(secondMain, interaction);
    StatementRun second(secondMain, secondHelpers,
                        StatementRunSession{QStringLiteral("autre"), pgUser(), QStringLiteral("public")});

    db::Connection other(conn->settings());
    other.connect();
    other.exec(QStringLiteral("BEGIN"));
    other.exec(QStringLiteral("LOCK TABLE tmpven IN SHARE MODE"));
    QSignalSpy firstEnd(run.get(), &StatementRun::runFinished);
    ASSERT_EQ(run->start(q1()), StatementRun::StartResult::Started);
    // Makes sure the first run is well under way, held at tmpven, before the second tries to
    // start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return someoneWaitsForALock(other); }, 20000));

    // The first run's row is open, so the second start is asked about it; Yes takes it on to the
    // lock.
    interaction.answers = {Answer::Yes};
    StatementRunRequest onlyB = q1();
    // Payee 2 alone would give other results than the expected file, so the last check shows whose
    // run filled the tables.
    onlyB.payees = {2};
    // Taken once the first run is blocked, so any difference afterwards would come from the
    // second.
    const QString castings = castingsOnDisk(*conn);
    ASSERT_EQ(second.start(onlyB), StatementRun::StartResult::Failed);
    EXPECT_TRUE(
        interaction.messages.last().startsWith(QStringLiteral("Un calcul de décomptes est déjà en cours")));
    EXPECT_EQ(castingsOnDisk(secondMain), castings);

    // Frees tmpven and lets the first run finish.
    other.exec(QStringLiteral("ROLLBACK"));
    EXPECT_TRUE(finish(firstEnd).first);
    EXPECT_EQ(value(QStringLiteral("SELECT idcalculation FROM tmpcalcul")).toInt(), run->idCalculation());
    test::expectRowsMatch(*conn, test::kPayeesQuery, QStringLiteral("q1/expected-payees.csv"));
}
