// Two senders on two sessions working the same queue, as two workstations do.
#include "royaltystatements/mail/TaskQueue.h"
#include "tests/royaltystatements/support/EmailTaskRows.h"
#include "tests/support/SchemaSetup.h"
#include "tests/support/SmtpTestPeer.h"

#include <QSet>

#include <atomic>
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
    return q;
}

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
            if (!p)
                continue; // the other sender holds the only waiting task for now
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

TEST(TaskQueueRace, ASenderDyingAfterDataLeavesItsTaskSendingNeverSentAgain)
{
    ZELMO_REQUIRE_PG();
    test::SmtpTestPeer peer;
    ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
    test::SchemaConnection db;
    test::EmailRow r;
    r.port = peer.port();
    const int id = test::insertEmailTask(db.connection, r);

    {
        // Claims and sends, then dies before writing the outcome.
        auto dying = makeQueue(db.connection);
        const auto claim = dying->ClaimNextTask();
        ASSERT_TRUE(claim);
        EXPECT_EQ(dying->SendEmailTask(claim->idtask), QString());
    }
    auto other = makeQueue(db.connection);
    EXPECT_FALSE(other->processNext());
    ASSERT_TRUE(peer.waitForMessages(1));
    EXPECT_EQ(peer.messages().size(), 1u);
    EXPECT_EQ(db.connection
                  .selectValue(
                      QStringLiteral("SELECT errormessage FROM tasks WHERE idtask = :id AND started IS NOT "
                                     "NULL AND finished IS NULL"),
                      {{QStringLiteral("id"), id}})
                  .toString(),
              QStringLiteral("Envoi en cours..."));
}
