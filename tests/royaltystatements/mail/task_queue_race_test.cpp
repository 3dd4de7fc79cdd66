// Two senders on two sessions working the same queue, as two workstations do.
#include "royaltystatements/mail/TaskQueue.h"
#include "tests/royaltystatements/support/EmailTaskRows.h"
#include "tests/support/SchemaSetup.h"
#include "tests/support/SmtpTestPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

std::unique_ptr<TaskQueue> makeQueue(const db::Connection &c)
{
    auto q = std::make_unique<TaskQueue>(c, QMap<QString, QString>(), RevealSecret());
    q->smtpTimeOut = 5000;
    q->smtpCaFile = test::SmtpTestPeer::trustedCaFile();
    // Retries and the recovery of a dead sender's task within the test's time.
    q->retryDelay = 0.05;
    q->retryDelayCap = 0.2;
    q->senderGoneAfter = 0.3;
    return q;
}

// Bytes that the audit trail holds.
qint64 auditBytes(db::Connection &c)
{
    return c
        .selectValue(QStringLiteral("SELECT coalesce(sum(octet_length(coalesce(old_row, '')) + "
                                    "octet_length(coalesce(new_row, ''))), 0) FROM audit.logged_rows"))
        .toInt64();
}

// The environment variable that makes this test program a sender (see
// TaskQueueSenderProcess below): the database to work on.
const char kSenderDatabase[] = "ZELMO_TEST_SENDER_DATABASE";
// ... and the authority of the peer's certificate, made by the parent.
const char kSenderCa[] = "ZELMO_TEST_SENDER_CA";

} // namespace

TEST(TaskQueueRace, TwoSendersDeliverEachTaskOnceAndKeepRetryingTheRefusedOne)
{
    ZELMO_REQUIRE_PG();
    test::SmtpTestPeer::Options o;
    o.refuse = QStringLiteral("refused");
    test::SmtpTestPeer peer(o);
    ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
    test::SchemaConnection db;
    int refusedId = -1;
    for (int i = 0; i < 40; ++i) {
        test::EmailRow r;
        r.port = peer.port();
        r.subject = QStringLiteral("task %1").arg(i);
        if (i == 17)
            r.to = QStringLiteral("Nobody <refused@artist.example>");
        const int id = test::insertEmailTask(db.connection, r);
        if (i == 17)
            refusedId = id;
    }

    std::atomic<int> delivered{0};
    std::atomic<int> refusedAttempts{0};
    std::atomic<int> failures{0};
    auto work = [&](TaskQueue *q) {
        for (int n = 0; n < 200; ++n) {
            if (delivered >= 39 && refusedAttempts >= 2)
                return;
            std::optional<TaskQueue::Processed> p;
            try {
                p = q->processNext();
            } catch (const std::exception &) {
                ++failures;
                return;
            }
            if (!p) {
                // The other sender holds the only waiting task for now, or
                // the refused one waits for its retry.
                QThread::msleep(10);
                continue;
            }
            if (p->error.isEmpty())
                ++delivered;
            else if (p->task.idtask == refusedId && p->error.startsWith(QLatin1String("RcptTo: 550")))
                ++refusedAttempts;
            else
                ++failures;
        }
    };
    auto a = makeQueue(db.connection);
    auto b = makeQueue(db.connection);
    std::thread ta(work, a.get());
    std::thread tb(work, b.get());
    ta.join();
    tb.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(delivered, 39);
    EXPECT_GE(refusedAttempts, 2);
    ASSERT_TRUE(peer.waitForMessages(39));
    QSet<QString> subjects;
    for (const QJsonObject &m : peer.messages())
        subjects.insert(m[QStringLiteral("subject")].toString());
    EXPECT_EQ(peer.messages().size(), 39u);
    EXPECT_EQ(subjects.size(), 39);
    EXPECT_FALSE(subjects.contains(QStringLiteral("task 17")));
    EXPECT_EQ(db.connection
                  .selectValue(QStringLiteral("SELECT count(*) FROM tasks WHERE finished IS NOT NULL "
                                              "AND errormessage = '' AND started IS NULL"))
                  .toInt(),
              39);
    const db::ResultSet refused = db.connection.exec(
        QStringLiteral(
            "SELECT errormessage, finished IS NULL, started IS NULL FROM tasks WHERE idtask = :id"),
        {{QStringLiteral("id"), refusedId}});
    EXPECT_TRUE(refused.text(0, 0).startsWith(QLatin1String("RcptTo: 550")))
        << refused.text(0, 0).toStdString();
    EXPECT_TRUE(refused.value(0, 1).toBool());
    EXPECT_TRUE(refused.value(0, 2).toBool());
}

TEST(TaskQueueRace, ALiveSenderKeepsItsTaskAndADeadOnesTaskReturnsWithTheReason)
{
    ZELMO_REQUIRE_PG();
    test::SmtpTestPeer peer;
    ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
    test::SchemaConnection db;
    test::EmailRow r;
    r.port = peer.port();
    const int id = test::insertEmailTask(db.connection, r);
    auto other = makeQueue(db.connection);

    // A sender that claimed and holds its task, however long it takes.
    auto slow = makeQueue(db.connection);
    const auto claim = slow->ClaimNextTask();
    ASSERT_TRUE(claim);
    QThread::msleep(400);
    EXPECT_EQ(other->recoverAbandonedTasks(), 0);
    EXPECT_FALSE(other->processNext());

    // It dies before writing an outcome: its connection, and its lock, go.
    slow.reset();
    const QString sending =
        QStringLiteral("SELECT errormessage FROM tasks WHERE idtask = %1 AND started IS NULL").arg(id);
    // The server ends the dead sender's session a moment after its link.
    int recovered = 0;
    for (QDeadlineTimer gone(5000); recovered == 0 && !gone.hasExpired(); QThread::msleep(20))
        recovered = other->recoverAbandonedTasks();
    EXPECT_EQ(recovered, 1);
    EXPECT_EQ(other->recoverAbandonedTasks(), 0);
    EXPECT_TRUE(db.connection.selectValue(sending).toString().startsWith(TaskQueue::kSenderGone))
        << db.connection.selectValue(sending).toString().toStdString();
    QThread::msleep(100); // the first retry's wait
    const auto p = other->processNext();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->task.idtask, id);
    EXPECT_EQ(p->error, QString());
    ASSERT_TRUE(peer.waitForMessages(1));
    EXPECT_EQ(peer.messages().size(), 1u);
}

TEST(TaskQueueRace, EachFailedAttemptWaitsLongerUpToTheCap)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    test::EmailRow r;
    r.port = 1; // nothing listens: each attempt fails at once
    const int id = test::insertEmailTask(db.connection, r);
    auto q = makeQueue(db.connection);
    q->retryDelay = 0.4;
    q->retryDelayCap = 1.2;
    // The earliest moment each claim succeeds, after the failure before it.
    QList<qint64> waits;
    QDeadlineTimer deadline(20000);
    QElapsedTimer sinceFailure;
    while (waits.size() < 3 && !deadline.hasExpired()) {
        const auto p = q->processNext();
        if (!p) {
            QThread::msleep(20);
            continue;
        }
        ASSERT_EQ(p->task.idtask, id);
        EXPECT_FALSE(p->error.isEmpty());
        if (sinceFailure.isValid())
            waits << sinceFailure.elapsed();
        sinceFailure.start();
    }
    ASSERT_EQ(waits.size(), 3);
    // 0.4 s, 0.8 s, then the cap of 1.2 s (instead of 1.6 s).
    EXPECT_GE(waits[0], 350);
    EXPECT_LT(waits[0], 750);
    EXPECT_GE(waits[1], 750);
    EXPECT_LT(waits[1], 1150);
    EXPECT_GE(waits[2], 1150);
    EXPECT_LT(waits[2], 1550);
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT failedattempts FROM tasks")).toInt(), 4);
    // Re-scheduled: at once, and counted from the start again.
    q->reschedule(id);
    const auto again = q->processNext();
    ASSERT_TRUE(again);
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT failedattempts FROM tasks")).toInt(), 1);
}

// Not a test of its own: the sender process of the test below, this test
// program started again with kSenderDatabase set. It sends until no task
// is left unfinished and prints "claimed <id>" before each conversation.
TEST(TaskQueueSenderProcess, SendsUntilEveryTaskIsDone)
{
    const QString database = qEnvironmentVariable(kSenderDatabase);
    if (database.isEmpty())
        GTEST_SKIP() << "started by TaskQueueRace.TwoHundredMailsTwoSendersOneKilledMidSend";
    db::Connection c(test::programSettings(database));
    c.connect();
    auto q = makeQueue(c);
    q->smtpCaFile = qEnvironmentVariable(kSenderCa);
    QDeadlineTimer deadline(90000);
    while (!deadline.hasExpired()) {
        const auto claim = q->ClaimNextTask();
        if (!claim) {
            if (c.selectValue(QStringLiteral("SELECT count(*) FROM tasks WHERE finished IS NULL")).toInt() ==
                0)
                return;
            QThread::msleep(20);
            continue;
        }
        std::printf("claimed %d\n", claim->idtask);
        std::fflush(stdout);
        const QString error = q->SendEmailTask(claim->idtask);
        q->recordOutcome(*claim, error);
        std::printf("%s %d\n", error.isEmpty() ? "sent" : "failed", claim->idtask);
        std::fflush(stdout);
    }
    FAIL() << "tasks left unfinished";
}

TEST(TaskQueueRace, TwoHundredMailsTwoSendersOneKilledMidSend)
{
    ZELMO_REQUIRE_PG();
    test::SmtpTestPeer::Options o;
    o.hold = QStringLiteral("task 077");
    test::SmtpTestPeer peer(o);
    ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
    test::SchemaConnection db;
    const qint64 auditBefore = auditBytes(db.connection);
    QByteArray pdf = QByteArrayLiteral("%PDF-1.4\n");
    while (pdf.size() < 20000)
        pdf += QByteArrayLiteral("statement line of a payee, with its amounts 0123456789\n");
    QMap<QString, int> ids;
    for (int i = 0; i < 200; ++i) {
        test::EmailRow r;
        r.port = peer.port();
        r.subject = QStringLiteral("task %1").arg(i, 3, 10, QLatin1Char('0'));
        r.pdf = pdf;
        ids.insert(r.subject, test::insertEmailTask(db.connection, r));
    }

    struct Sender {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QByteArray output;
    } senders[2];
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kSenderDatabase), db.database.name());
    environment.insert(QString::fromLatin1(kSenderCa), test::SmtpTestPeer::trustedCaFile());
    for (Sender &s : senders) {
        s.process->setProcessEnvironment(environment);
        s.process->setProcessChannelMode(QProcess::SeparateChannels);
        s.process->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_filter=TaskQueueSenderProcess.*")});
        ASSERT_TRUE(s.process->waitForStarted());
    }

    // The SMTP peer holds task 077 before accepting it; its sender is killed.
    const QString held = peer.waitForHeld(30000);
    ASSERT_EQ(held, QStringLiteral("task 077"))
        << senders[0].process->readAllStandardOutput().right(2000).toStdString();
    const QByteArray heldClaim = "claimed " + QByteArray::number(ids.value(held)) + "\n";
    int killed = -1;
    QDeadlineTimer whose(5000);
    while (killed < 0 && !whose.hasExpired()) {
        for (int i = 0; i < 2; ++i) {
            senders[i].process->waitForReadyRead(10);
            senders[i].output += senders[i].process->readAllStandardOutput();
            if (senders[i].output.contains(heldClaim))
                killed = i;
        }
    }
    ASSERT_GE(killed, 0);
    senders[killed].process->kill();
    senders[killed].process->waitForFinished(5000);
    Sender &survivor = senders[1 - killed];
    ASSERT_TRUE(survivor.process->waitForFinished(90000));
    survivor.output += survivor.process->readAllStandardOutput();
    EXPECT_EQ(survivor.process->exitCode(), 0) << survivor.process->readAllStandardError().toStdString();

    // Every mail delivered once; the held one once, by the other sender.
    const std::vector<QJsonObject> messages = peer.messages();
    QMap<QString, int> delivered;
    for (const QJsonObject &m : messages)
        ++delivered[m[QStringLiteral("subject")].toString()];
    EXPECT_EQ(messages.size(), 200u);
    EXPECT_EQ(delivered.size(), 200);
    for (auto it = delivered.cbegin(); it != delivered.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    EXPECT_TRUE(survivor.output.contains("sent " + QByteArray::number(ids.value(held)) + "\n"));
    EXPECT_EQ(db.connection
                  .selectValue(QStringLiteral("SELECT count(*) FROM tasks WHERE finished IS NOT NULL "
                                              "AND errormessage = '' AND started IS NULL"))
                  .toInt(),
              200);
    // On its way back to the queue the task carried the reason, as the
    // audit trail shows; the trail holds no attachment nor message.
    EXPECT_EQ(
        db.connection
            .selectValue(
                QStringLiteral("SELECT count(*) FROM audit.logged_rows WHERE new_row LIKE :gone"),
                {{QStringLiteral("gone"), QLatin1Char('%') + TaskQueue::kSenderGone + QLatin1Char('%')}})
            .toInt(),
        1);
    const qint64 growth = auditBytes(db.connection) - auditBefore;
    EXPECT_LT(growth, 200 * qint64(pdf.size())) << growth;
    EXPECT_EQ(db.connection
                  .selectValue(QStringLiteral("SELECT count(*) FROM audit.logged_rows WHERE new_row LIKE "
                                              "'%statement line%' OR new_row LIKE '%Veuillez trouver%'"))
                  .toInt(),
              0);
}
