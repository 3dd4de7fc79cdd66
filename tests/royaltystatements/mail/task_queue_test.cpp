/*
 * Drives a TaskQueue over a test database and an SMTP peer, then compares three views of each
 * case: the value the call returned, the row left in tasks and, where mail matters, the message
 * the peer received. The tests insert rows first and build the queue afterwards. Some call
 * processNext for a whole attempt, while others split it into ClaimNextTask and recordOutcome to
 * look at a task in mid-attempt or to choose its outcome freely. The row's state is read through
 * one shared query whose columns the tests address by position.
 */
#include "appcore/secrets/DatabaseSecrets.h"
#include "royaltystatements/mail/TaskQueue.h"
#include "tests/royaltystatements/support/EmailTaskRows.h"
#include "tests/support/SchemaSetup.h"
#include "tests/support/SmtpTestPeer.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;
using zelmo::test::EmailRow;
using zelmo::test::SmtpTestPeer;

namespace
{

// The peer is built with the fixture, but the database connection only in SetUp. Queues are locals
// of the test bodies, so they are gone before the connection and the peer are torn down.
struct QueueFixture : ::testing::Test {
    void SetUp() override
    {
        // Has to stay ahead of the SchemaConnection, which needs a PostgreSQL server to connect
        // to.
        ZELMO_REQUIRE_PG();
        db = std::make_unique<test::SchemaConnection>();
        ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
    }
    // The retry delays keep their class defaults here. A test that needs a failed task back at
    // once sets retryDelay to 0 itself.
    std::unique_ptr<TaskQueue> queue(QMap<QString, QString> overrides = {}, RevealSecret reveal = {})
    {
        auto q = std::make_unique<TaskQueue>(db->connection, std::move(overrides), std::move(reveal));
        q->smtpTimeOut = 3000;
        // The peer's certificate comes from a test authority, so the queue has to be told to trust
        // that one.
        q->smtpCaFile = SmtpTestPeer::trustedCaFile();
        return q;
    }
    // The port is the peer's own, so it must be read from the running peer for each row and cannot
    // be a constant.
    EmailRow row(const QString &subject = QStringLiteral("Relevé"))
    {
        EmailRow r;
        r.port = peer.port();
        r.subject = subject;
        return r;
    }
    int insert(const EmailRow &r) { return test::insertEmailTask(db->connection, r); }
    // Callers index the columns by position: 0 is the message, 1 whether the task is finished, 2
    // whether started is cleared, 3 whether starter is cleared, 4 whether a try was recorded. New
    // columns belong at the end.
    db::ResultSet task(int id)
    {
        return db->connection.exec(
            QStringLiteral("SELECT errormessage, finished IS NOT NULL, started IS NULL, "
                           "starter IS NULL, timelasttry IS NOT NULL FROM tasks "
                           "WHERE idtask = :id"),
            {{QStringLiteral("id"), id}});
    }

    SmtpTestPeer peer;
    std::unique_ptr<test::SchemaConnection> db;
};

} // namespace

TEST_F(QueueFixture, ClaimOrderNeverTriedFirstThenOldestTry)
{
    // Created first but failed an hour ago; created later and never tried;
    // created last, failed two hours ago.
    const int failed = insert(row(QStringLiteral("failed")));
    const int fresh = insert(row(QStringLiteral("fresh")));
    const int older = insert(row(QStringLiteral("older failure")));
    // Makes the first failure the oldest row by creation as well, so an order by created would put
    // it first and break the expectation below.
    db->connection.exec(
        QStringLiteral("UPDATE tasks SET created = now() - interval '1 day' WHERE idtask = :a"),
        {{QStringLiteral("a"), failed}});
    db->connection.exec(QStringLiteral("UPDATE tasks SET timelasttry = now() - interval '1 hour', "
                                       "errormessage = 'RcptTo: 550' WHERE idtask = :a"),
                        {{QStringLiteral("a"), failed}});
    db->connection.exec(QStringLiteral("UPDATE tasks SET timelasttry = now() - interval '2 hours', "
                                       "errormessage = 'TimeOut' WHERE idtask = :b"),
                        {{QStringLiteral("b"), older}});
    auto q = queue();
    // The tasks are only claimed, without any outcome, so a claimed row is not handed out again
    // and the loop ends once all three are held.
    std::vector<int> order;
    while (auto c = q->ClaimNextTask())
        order.push_back(c->idtask);
    // The never tried row leads, then the try of two hours ago, then the one of an hour ago,
    // although the ids run failed, fresh, older.
    EXPECT_EQ(order, (std::vector<int>{fresh, older, failed}));
    const db::ResultSet r = task(fresh);
    // While a task is claimed, errormessage carries this progress text in place of an error.
    EXPECT_EQ(r.text(0, 0), QStringLiteral("Envoi en cours..."));
    // The claim also notes who holds the task, as the login name of the database session.
    EXPECT_EQ(db->connection
                  .selectValue(QStringLiteral("SELECT starter = session_user::text FROM tasks "
                                              "WHERE idtask = :id"),
                               {{QStringLiteral("id"), fresh}})
                  .toBool(),
              true);
}

TEST_F(QueueFixture, OutcomesOfSuccessFailureAndBadRows)
{
    EmailRow noTo = row(QStringLiteral("no recipient"));
    noTo.withTo = false;
    const int missingTo = insert(noTo);
    // The object is cut off after its first pair, so it cannot be parsed at all.
    const int badJson = test::insertEmailTask(db->connection, row(), QStringLiteral("{\"smtp.port\": 25,"));
    // This one parses as JSON but is an array, so it fails at a different step from the truncated
    // row.
    const int notObject = test::insertEmailTask(db->connection, row(), QStringLiteral("[1, 2]"));
    EmailRow good = row(QStringLiteral("Relevé"));
    good.attachment1 = QByteArrayLiteral("conditions");
    good.attachment1filename = QStringLiteral("Conditions générales.txt");
    const int sent = insert(good);

    auto q = queue();
    // Failed rows wait again without limit: four passes try each row once.
    std::vector<std::pair<int, QString>> outcomes;
    // None of the rows has been tried, so they come in the order of insertion: three that fail,
    // then the good one. A bad row must not stop those behind it.
    for (int i = 0; i < 4; ++i) {
        const auto p = q->processNext();
        ASSERT_TRUE(p);
        outcomes.emplace_back(p->task.idtask, p->error);
    }
    EXPECT_EQ(outcomes[0].first, missingTo);
    EXPECT_EQ(outcomes[0].second, QStringLiteral("Attribut manquant : smtp.to"));
    EXPECT_TRUE(outcomes[1].second.startsWith(QLatin1String("Attributs JSON invalides")))
        << outcomes[1].second.toStdString();
    EXPECT_EQ(outcomes[1].first, badJson);
    EXPECT_EQ(outcomes[2].first, notObject);
    EXPECT_FALSE(outcomes[2].second.isEmpty());
    EXPECT_EQ(outcomes[3].first, sent);
    EXPECT_EQ(outcomes[3].second, QString());

    const db::ResultSet failed = task(missingTo);
    EXPECT_EQ(failed.text(0, 0), QStringLiteral("Attribut manquant : smtp.to"));
    // A failure leaves finished empty and clears both started and starter, which puts the row back
    // among those waiting.
    EXPECT_EQ(failed.value(0, 1).toBool(), false);
    EXPECT_EQ(failed.value(0, 2).toBool(), true);
    EXPECT_EQ(failed.value(0, 3).toBool(), true);
    const db::ResultSet done = task(sent);
    EXPECT_EQ(done.text(0, 0), QString());
    // Success writes an empty string and not NULL. The text comparison alone may not tell the two
    // apart, hence this separate check.
    EXPECT_FALSE(done.isNull(0, 0));
    EXPECT_EQ(done.value(0, 1).toBool(), true);
    EXPECT_EQ(done.value(0, 2).toBool(), true);
    EXPECT_EQ(done.value(0, 3).toBool(), true);

    // One message is enough to wait for, since the three bad rows never get as far as a delivery.
    ASSERT_TRUE(peer.waitForMessages(1));
    const QJsonObject m = peer.messages().at(0);
    EXPECT_EQ(m[QStringLiteral("subject")].toString(), QStringLiteral("Relevé"));
    EXPECT_EQ(m[QStringLiteral("to")][QStringLiteral("name")].toString(), QStringLiteral("Hélène Dupont"));
    const QJsonArray files = m[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(files.size(), 2);
    // The extra attachment precedes the statement, and both names lose their accents: "Conditions
    // générales.txt" arrives as "Conditions generales.txt".
    EXPECT_EQ(files[0][QStringLiteral("filename")].toString(), QStringLiteral("Conditions generales.txt"));
    EXPECT_EQ(files[1][QStringLiteral("filename")].toString(), QStringLiteral("Releve 2023.pdf"));
    // Comparing digests shows that the PDF's bytes survived the mail encoding unchanged.
    EXPECT_EQ(files[1][QStringLiteral("sha256")].toString(),
              QString::fromLatin1(QCryptographicHash::hash(good.pdf, QCryptographicHash::Sha256).toHex()));
}

TEST_F(QueueFixture, LongErrorIsCutAndOutcomeOnlyForItsAttempt)
{
    const int id = insert(row());
    auto q = queue();
    // Claiming without sending lets the test pass any outcome it likes to recordOutcome.
    const auto claim = q->ClaimNextTask();
    ASSERT_TRUE(claim);
    q->recordOutcome(*claim, QString(300, QLatin1Char('e')));
    // The stored message keeps the first 200 characters of the 300 given.
    EXPECT_EQ(task(id).text(0, 0), QString(200, QLatin1Char('e')));

    // A later attempt of the same task (retried at once here) is not closed
    // by an older one's outcome.
    q->retryDelay = 0;
    const auto second = q->ClaimNextTask();
    ASSERT_TRUE(second);
    // claimedAt is what sets two attempts at the same task apart. With equal values the check
    // below would prove nothing.
    ASSERT_NE(second->claimedAt, claim->claimedAt);
    // An empty error means success, so matching on the task id alone would mark the row as done
    // while the second attempt is still running.
    q->recordOutcome(*claim, QString());
    EXPECT_EQ(task(id).text(0, 0), QStringLiteral("Envoi en cours..."));
}

TEST_F(QueueFixture, RescheduledDoneTaskIsSentAgain)
{
    const int id = insert(row());
    auto q = queue();
    ASSERT_EQ(q->processNext()->error, QString());
    // A finished task is not offered again until it is rescheduled.
    EXPECT_FALSE(q->processNext());
    q->reschedule(id);
    const auto again = q->processNext();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->task.idtask, id);
    EXPECT_EQ(again->error, QString());
    // Two messages in all, one from each run, prove that the second run really sent the mail and
    // did not just close the row.
    ASSERT_TRUE(peer.waitForMessages(2));
}

// A type other than e-mail is still claimed and returned, but gets no outcome: the row keeps its
// progress text, and the second call finds nothing to take.
TEST_F(QueueFixture, OtherTaskTypesStaySending)
{
    db->connection.exec(QStringLiteral("INSERT INTO tasks (tasktype, attributes) VALUES ('REPORT', '{}')"));
    auto q = queue();
    const auto p = q->processNext();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->task.tasktype, QStringLiteral("REPORT"));
    EXPECT_FALSE(q->processNext());
    EXPECT_EQ(task(p->task.idtask).text(0, 0), QStringLiteral("Envoi en cours..."));
}

TEST(TaskQueueOverrides, OverridesAreWhatThePeerSees)
{
    // Stands outside the fixture because the peer needs its own login and password, given when it
    // is built.
    ZELMO_REQUIRE_PG();
    SmtpTestPeer::Options o;
    o.user = QStringLiteral("relay-user");
    o.password = QStringLiteral("relay-pass");
    SmtpTestPeer peer(o);
    ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
    test::SchemaConnection db;
    EmailRow r;
    r.port = peer.port();
    // The row's own host leads nowhere, so a delivered message proves that the smtphost override
    // was used. The port still comes from the row.
    r.host = QStringLiteral("smtp.invalid.example");
    test::insertEmailTask(db.connection, r);
    TaskQueue q(db.connection,
                {{QStringLiteral("smtphost"), QStringLiteral("127.0.0.1")},
                 {QStringLiteral("smtplogin"), QStringLiteral("relay-user")},
                 {QStringLiteral("smtppassword"), QStringLiteral("relay-pass")},
                 {QStringLiteral("smtpreplyto"), QStringLiteral("Droits <droits@label.example>")}},
                {});
    q.smtpTimeOut = 3000;
    q.smtpCaFile = SmtpTestPeer::trustedCaFile();
    const auto p = q.processNext();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->error, QString());
    ASSERT_TRUE(peer.waitForMessages(1));
    const QJsonObject m = peer.messages().at(0);
    EXPECT_EQ(m[QStringLiteral("login")].toString(), QStringLiteral("relay-user"));
    // The override is given as a name with an address in angle brackets, and the peer sees the two
    // as separate fields.
    EXPECT_EQ(m[QStringLiteral("reply_to")][QStringLiteral("address")].toString(),
              QStringLiteral("droits@label.example"));
}

TEST_F(QueueFixture, PasswordThatCannotBeRevealedFailsTheTask)
{
    EmailRow r = row();
    r.password = QStringLiteral("dbenc1:garbage");
    const int id = insert(r);
    // Stands in for a store that cannot decrypt: values with the prefix give nothing, others pass
    // through unchanged.
    auto q = queue({}, [](const QString &stored) -> std::optional<QString> {
        if (stored.startsWith(QLatin1String("dbenc1:")))
            return std::nullopt;
        return stored;
    });
    const auto p = q->processNext();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->error.startsWith(QLatin1String("smtpAuth: le mot de passe"))) << p->error.toStdString();
    // The error may say that the password is unusable but must not repeat the stored value, since
    // it is also written to the tasks row.
    EXPECT_FALSE(p->error.contains(QLatin1String("garbage")));
    EXPECT_EQ(task(id).text(0, 0), p->error);
    // The task has to fail before any mail goes out.
    EXPECT_TRUE(peer.messages().empty());
}

TEST_F(QueueFixture, ProtectedPasswordsLogInAndNeverShowInErrors)
{
    DatabaseSecrets secrets(db->connection);
    EmailRow good = row(QStringLiteral("protected"));
    good.password = secrets.protect(QStringLiteral("secret"));
    insert(good);
    EmailRow bad = row(QStringLiteral("wrong"));
    bad.password = secrets.protect(QStringLiteral("wrong-pass"));
    const int badId = insert(bad);

    // A second instance over the same connection does the revealing, so it must read values that
    // another one protected. The lambda refers to it, so it is declared before the queue.
    DatabaseSecrets reveal(db->connection);
    auto q = queue({}, [&reveal](const QString &stored) { return reveal.reveal(stored); });
    const auto first = q->processNext();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->error, QString());
    ASSERT_TRUE(peer.waitForMessages(1));
    // The peer got the plain password, not the protected form held in the row.
    EXPECT_EQ(peer.messages().at(0)[QStringLiteral("password")].toString(), QStringLiteral("secret"));

    const auto second = q->processNext();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->error.startsWith(QLatin1String("smtpAuth: 535"))) << second->error.toStdString();
    const QString stored = task(badId).text(0, 0);
    EXPECT_EQ(stored, second->error);
    EXPECT_FALSE(stored.contains(QLatin1String("wrong-pass")));
    // SMTP's AUTH PLAIN sends NUL, user, NUL, password in Base64, so that form must not leak
    // either. The length is explicit because the text starts with a NUL: 1 + 6 + 1 + 10 = 18
    // bytes.
    EXPECT_FALSE(stored.contains(QString::fromLatin1(QByteArray("\0mailer\0wrong-pass", 18).toBase64())));
}
