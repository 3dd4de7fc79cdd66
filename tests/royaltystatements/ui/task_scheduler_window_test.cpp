/*
 * Drives the task scheduler window from its action down to the wire, against a scratch PostgreSQL
 * database and a local SMTP peer. The fixture connects the data module and builds the main window
 * on it; tests put rows into the tasks table and open the window, then press its child widgets,
 * found by name, or call its slots directly. Results are read back from three places: the
 * database, the messages the peer received, and the questions and messages that the recording
 * interaction kept. Sends run asynchronously, so a test must let the event loop run until a send
 * ends before it checks the outcome.
 */
#include "appcore/data/Dataset.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/secrets/DatabaseSecrets.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/TFMain.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "royaltystatements/mail/EmailTaskAttributes.h"
#include "royaltystatements/ui/TFTaskScheduler.h"
#include "royaltystatements/ui/TaskSchedulerRegistration.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/royaltystatements/support/EmailTaskRows.h"
#include "tests/support/NamedChild.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"
#include "tests/support/SmtpTestPeer.h"

#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

class TaskSchedulerWindow : public ::testing::Test
{
protected:
    // The order matters: the scratch database must exist before DMCreate() gets its name, and the
    // main window is built on a data module that is already connected. A failed ASSERT here ends
    // SetUp, and GoogleTest then skips the test body, so tests may rely on all members being set.
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
        test::prepareTestEnvironment();
        database = std::make_unique<test::ScratchDatabase>(test::schemaTemplate());
        values = test::startupValuesFor(folder);
        dm = std::make_unique<TDM>(values, interaction);
        dm->DMCreate(test::argumentsFor(database->name()));
        ASSERT_TRUE(dm->isConnected());
        registerTaskScheduler();
        main = std::make_unique<TFMain>(*dm);
    }

    // Opens a new window through the main window's action, as the user does.
    TFTaskScheduler *open()
    {
        // Several windows can be open at once, so the new one is recognised by the count growing
        // by one and is taken as the last child found.
        const int before = main->findChildren<TFTaskScheduler *>().size();
        main->action(QStringLiteral("aTaskScheduler"))->trigger();
        const auto windows = main->findChildren<TFTaskScheduler *>();
        EXPECT_EQ(windows.size(), before + 1);
        if (windows.isEmpty())
            return nullptr;
        TFTaskScheduler *w = windows.last();
        // These are set before the window is handed to the test, so they are in place before the
        // first claim.
        w->queue().smtpTimeOut = 3000;
        w->queue().smtpCaFile = test::SmtpTestPeer::trustedCaFile();
        return w;
    }

    // The port comes from the running peer, so the task's mail goes there; apart from the subject,
    // the other fields keep the EmailRow defaults.
    test::EmailRow row(const QString &subject = QStringLiteral("Relevé"))
    {
        test::EmailRow r;
        r.port = peer.port();
        r.subject = subject;
        return r;
    }
    db::Connection &c() { return dm->PgConnection1(); }
    // The SQL must bind :id and yield one value. Callers cast booleans with ::text, so PostgreSQL
    // gives the words true or false to compare with.
    QString text(const QString &sql, int id)
    {
        return c().selectValue(sql, {{QStringLiteral("id"), id}}).toString();
    }
    // Returns true at once when no send is running, so a true result alone does not prove that
    // anything was sent; callers check isSending() beforehand or the outcome afterwards. Otherwise
    // spy.wait() runs the event loop for up to 15 seconds, which is what lets the send progress.
    static bool waitForSend(TFTaskScheduler *w)
    {
        QSignalSpy spy(w, &TFTaskScheduler::sendFinished);
        return !w->isSending() || spy.wait(15000);
    }

    // Members are destroyed in reverse order: the main window goes before the data module it
    // refers to, the data module before the scratch database it is connected to, and the
    // interaction outlives them all.
    test::RecordingInteraction interaction;
    test::SmtpTestPeer peer;
    test::ProgramFolder folder;
    std::unique_ptr<test::ScratchDatabase> database;
    StartupValues values;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFMain> main;
};

} // namespace

TEST_F(TaskSchedulerWindow, EmptyQueueMakesOneClaimAndReleasesTheButton)
{
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Task scheduler"));
    EXPECT_EQ(test::namedChild<QToolButton>(w, "BPlay")->text(), QStringLiteral("Envoyer"));
    EXPECT_EQ(test::namedChild<QSpinBox>(w, "EDelay")->value(), 5);
    EXPECT_FALSE(test::namedChild<QWidget>(w, "lgEditor")->isVisibleTo(w));
    // With nothing claimed yet, the active task is -1.
    EXPECT_EQ(w->activeTask(), -1);

    test::namedChild<QToolButton>(w, "BPlay")->click();
    EXPECT_EQ(test::namedChild<QToolButton>(w, "BPlay")->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(test::namedChild<QTimer>(w, "Timer1")->isActive());
    // The slot is called directly instead of waiting for the timer. The claim finds no row, which
    // unchecks the button and stops the timer without a message.
    w->Timer1Timer();
    EXPECT_FALSE(test::namedChild<QToolButton>(w, "BPlay")->isChecked());
    EXPECT_EQ(test::namedChild<QToolButton>(w, "BPlay")->text(), QStringLiteral("Envoyer"));
    EXPECT_FALSE(test::namedChild<QTimer>(w, "Timer1")->isActive());
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QLatin1Char('\n')).toStdString();

    // Each run of the action opens another window.
    EXPECT_NE(open(), w);
}

TEST_F(TaskSchedulerWindow, StatementRowReachesThePeerAndTicksWaitDuringTheSend)
{
    const int first = test::insertEmailTask(c(), row(QStringLiteral("first")));
    const int second = test::insertEmailTask(c(), row(QStringLiteral("second")));
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    test::namedChild<QToolButton>(w, "BPlay")->click();
    w->Timer1Timer();
    EXPECT_EQ(w->activeTask(), first);
    // The claim returns while the send is still running; the checks below depend on that, since
    // they need a send in progress.
    ASSERT_TRUE(w->isSending());
    // Ticks and double clicks during the send claim nothing.
    w->Timer1Timer();
    w->ClaimNextTask();
    emit test::namedChild<ui::GridView>(w, "vTasks")->cellDoubleClicked(0, 0);
    // A NULL start time reads as 'waiting', so this shows that the second row was not claimed.
    EXPECT_EQ(text(QStringLiteral("SELECT coalesce(started::text, 'waiting') FROM tasks WHERE idtask = :id"),
                   second),
              QStringLiteral("waiting"));
    ASSERT_TRUE(waitForSend(w));
    // The expected "|true" is an empty error text, the separator and the finished flag. In SQL a
    // NULL operand makes the whole concatenation NULL, so this also requires errormessage to be
    // empty and not NULL.
    EXPECT_EQ(text(QStringLiteral("SELECT errormessage || '|' || (finished IS NOT NULL)::text "
                                  "FROM tasks WHERE idtask = :id"),
                   first),
              QStringLiteral("|true"));

    // Within the delay a tick waits; with no delay the tick after clears it
    // and the next one claims.
    w->Timer1Timer();
    EXPECT_FALSE(w->isSending());
    test::namedChild<QSpinBox>(w, "EDelay")->setValue(0);
    // The wait runs the event loop, so Timer1 may tick by itself here. If such a tick has already
    // cleared the delay, the first call below claims and the second finds a send running;
    // otherwise the first clears and the second claims. Both ways lead to the second task.
    QTest::qWait(1100);
    w->Timer1Timer();
    w->Timer1Timer();
    EXPECT_EQ(w->activeTask(), second);
    ASSERT_TRUE(waitForSend(w));

    ASSERT_TRUE(peer.waitForMessages(2));
    const QJsonObject m = peer.messages().at(0);
    EXPECT_EQ(m[QStringLiteral("subject")].toString(), QStringLiteral("first"));
    const QJsonArray files = m[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0][QStringLiteral("filename")].toString(), QStringLiteral("Releve 2023.pdf"));
    // The size must match the default PDF of EmailRow, so a truncated or still encoded attachment
    // would fail.
    EXPECT_EQ(files[0][QStringLiteral("size")].toInt(), test::EmailRow().pdf.size());
}

TEST_F(TaskSchedulerWindow, CloseDuringASendWaitsForTheOutcome)
{
    const int id = test::insertEmailTask(c(), row());
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    // The guarded pointer turns null when the subwindow is destroyed, which tells a delayed close
    // from an immediate one.
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_TRUE(sub);
    w->ClaimNextTask();
    ASSERT_TRUE(w->isSending());
    sub->close();
    // The close request has returned, but the window must still exist because its send is running.
    EXPECT_TRUE(sub);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sub.isNull(); }, 15000));
    // The window is gone by now, so w must not be used; the finished row shows that the outcome
    // was written despite the close.
    EXPECT_EQ(text(QStringLiteral("SELECT (finished IS NOT NULL)::text FROM tasks WHERE idtask = :id"), id),
              QStringLiteral("true"));
}

TEST_F(TaskSchedulerWindow, EditorRoundTripKeepsTheTextAndMasksThePassword)
{
    test::EmailRow r = row();
    // The text mixes what escaping could damage: a backslash followed by n as two characters, a
    // real line break, quotes, a tab, a trailing space, and a character of four UTF-8 bytes that
    // QString holds as a surrogate pair.
    r.message =
        QStringLiteral("Ligne 1\\n pas un saut\nLigne \"2\"\tfin ") + QString::fromUtf8("\xF0\x9F\x8E\xB5");
    r.bcc = QStringLiteral("archive@label.example");
    const int id = test::insertEmailTask(c(), r);
    const QString before = text(QStringLiteral("SELECT attributes FROM tasks WHERE idtask = :id"), id);
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    // The list shows the attributes without the password.
    const int attributesColumn = 10;
    // The search includes the quotes, so it looks for the complete JSON value and not for the word
    // inside some other text.
    EXPECT_FALSE(w->tasks()->value(0, attributesColumn).toString().contains(QStringLiteral("\"secret\"")));
    EXPECT_TRUE(w->tasks()->value(0, attributesColumn).toString().contains(TFTaskScheduler::passwordMask()));

    test::namedChild<ui::GridView>(w, "vTasks")->focusSourceRow(0);
    test::namedChild<QToolButton>(w, "BViewVG")->click();
    EXPECT_TRUE(test::namedChild<QWidget>(w, "lgEditor")->isVisibleTo(w));
    // Fields are addressed by position: 0 is the port, 3 the password, 5 the subject and 6 the
    // message.
    const QList<QWidget *> fields = w->editorFields();
    ASSERT_EQ(fields.size(), 11);
    auto *password = qobject_cast<QLineEdit *>(fields.at(3));
    ASSERT_TRUE(password);
    EXPECT_EQ(password->text(), TFTaskScheduler::passwordMask());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(qobject_cast<QPlainTextEdit *>(fields.at(6))->toPlainText(), r.message);
    EXPECT_EQ(qobject_cast<QPlainTextEdit *>(fields.at(0))->toPlainText(), QString::number(peer.port()));

    test::namedChild<QPushButton>(w, "BSaveAttributes")->click();
    // Saving an untouched editor may change one thing only: the port returns as text, so
    // "smtp.port":2525 would become "smtp.port":"2525". Everything else must match character for
    // character, which also proves that the password mask was not stored over the real password.
    QString expected = before;
    expected.replace(QStringLiteral("\"smtp.port\":%1").arg(peer.port()),
                     QStringLiteral("\"smtp.port\":\"%1\"").arg(peer.port()));
    EXPECT_EQ(text(QStringLiteral("SELECT attributes FROM tasks WHERE idtask = :id"), id), expected);

    // A typed password is stored protected, and the peer gets it back in the clear.
    w->fillEditor();
    // The fields are fetched again after fillEditor() instead of being reused from the earlier
    // list.
    qobject_cast<QLineEdit *>(w->editorFields().at(3))->setText(QStringLiteral("secret"));
    test::namedChild<QPushButton>(w, "BSaveAttributes")->click();
    const QString stored = taskAttribute(
        readTaskAttributes(text(QStringLiteral("SELECT attributes FROM tasks WHERE idtask = :id"), id)),
        QStringLiteral("smtp.password"));
    EXPECT_TRUE(DatabaseSecrets::isProtected(stored)) << stored.toStdString();
    w->ClaimNextTask();
    ASSERT_TRUE(waitForSend(w));
    ASSERT_TRUE(peer.waitForMessages(1));
    EXPECT_EQ(peer.messages().at(0)[QStringLiteral("password")].toString(), QStringLiteral("secret"));
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TaskSchedulerWindow, EditorShowsAnErrorForAttributesThatAreNoObject)
{
    // The third argument replaces the row's attributes with a JSON array: it parses, but has no
    // named values to edit.
    test::insertEmailTask(c(), row(), QStringLiteral("[\"not\", \"an object\"]"));
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    test::namedChild<ui::GridView>(w, "vTasks")->focusSourceRow(0);
    test::namedChild<QToolButton>(w, "BViewVG")->click();
    EXPECT_TRUE(test::namedChild<QLabel>(w, "editorError")->isVisibleTo(w));
    EXPECT_FALSE(test::namedChild<QLabel>(w, "editorError")->text().isEmpty());
    EXPECT_TRUE(w->editorFields().isEmpty());
}

TEST_F(TaskSchedulerWindow, ReschedulingASendingTaskAsksFirst)
{
    const int id = test::insertEmailTask(c(), row());
    // Makes the row look as if it were being sent, though no session holds a lock on it. That is
    // the case where the user may free the task after confirming.
    c().exec(QStringLiteral("UPDATE tasks SET started = now(), starter = 'compta', timelasttry = now(), "
                            "errormessage = 'Envoi en cours...' WHERE idtask = :id"),
             {{QStringLiteral("id"), id}});
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    test::namedChild<ui::GridView>(w, "vTasks")->focusSourceRow(0);
    interaction.answers = {Answer::No};
    w->rescheduleFocusedTask();
    ASSERT_EQ(interaction.questions.size(), 1);
    EXPECT_TRUE(interaction.questions.at(0).contains(QStringLiteral("compta")));
    EXPECT_EQ(text(QStringLiteral("SELECT (started IS NOT NULL)::text FROM tasks WHERE idtask = :id"), id),
              QStringLiteral("true"));
    interaction.answers = {Answer::Yes};
    w->rescheduleFocusedTask();
    // Rescheduling clears both times but keeps the error text, hence "true" joined directly to the
    // old message.
    EXPECT_EQ(text(QStringLiteral("SELECT (started IS NULL AND timelasttry IS NULL)::text || errormessage "
                                  "FROM tasks WHERE idtask = :id"),
                   id),
              QStringLiteral("trueEnvoi en cours..."));

    // A live sender holds the task: it is not waited for, and stays its.
    db::Connection sender(c().settings());
    // A second session is needed because a row lock does not block the session that holds it.
    sender.connect();
    sender.exec(QStringLiteral("UPDATE tasks SET started = now(), timelasttry = now() WHERE idtask = :id"),
                {{QStringLiteral("id"), id}});
    // The update above ran before BEGIN and is already committed, so the window's connection sees
    // it. The transaction holds only the row lock, and the later ROLLBACK releases that lock
    // without undoing the start time.
    sender.exec(QStringLiteral("BEGIN"));
    sender.exec(QStringLiteral("SELECT 1 FROM tasks WHERE idtask = :id FOR UPDATE"),
                {{QStringLiteral("id"), id}});
    test::namedChild<ui::GridView>(w, "vTasks")->focusSourceRow(0);
    interaction.answers = {Answer::Yes};
    // Cleared so that the single message counted below belongs to this call.
    interaction.messages.clear();
    w->rescheduleFocusedTask();
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].contains(QStringLiteral("en cours d'envoi")));
    sender.exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(text(QStringLiteral("SELECT (started IS NOT NULL)::text FROM tasks WHERE idtask = :id"), id),
              QStringLiteral("true"));
}

TEST_F(TaskSchedulerWindow, OnlyAttachmentNamesAreEditedInTheList)
{
    const int id = test::insertEmailTask(c(), row());
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    ui::GridModel *model = test::namedChild<ui::GridView>(w, "vTasks")->gridModel();
    EXPECT_EQ(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Active"));
    EXPECT_EQ(model->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("errormessage"));
    // Columns 0 to 10 are read-only; 11 to 13 hold the attachment names and can be edited.
    for (int column = 0; column < 11; ++column)
        EXPECT_FALSE(model->flags(model->index(0, column)).testFlag(Qt::ItemIsEditable)) << column;
    for (int column = 11; column < 14; ++column)
        EXPECT_TRUE(model->flags(model->index(0, column)).testFlag(Qt::ItemIsEditable)) << column;
    ASSERT_TRUE(model->setData(model->index(0, 12), QStringLiteral("Releve corrige.pdf"), Qt::EditRole));
    // The edit goes through the grid model, and post() is called on the dataset before the table
    // is read back. Column 12 maps to attachment2filename.
    w->tasks()->post();
    EXPECT_EQ(text(QStringLiteral("SELECT attachment2filename FROM tasks WHERE idtask = :id"), id),
              QStringLiteral("Releve corrige.pdf"));
}

TEST_F(TaskSchedulerWindow, OverridesComeFromTheSettingsWithTheirPasswordRevealed)
{
    DatabaseSecrets secrets(c());
    dm->helpers().SetSetting(QStringLiteral("taskscheduler.overloads.smtplogin"), QStringLiteral("relay"));
    dm->helpers().SetSetting(QStringLiteral("taskscheduler.overloads.smtppassword"),
                             secrets.protect(QStringLiteral("relay-pass")));
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    // The keys appear without the "taskscheduler.overloads." prefix, and comparing the whole map
    // also rules out extra entries.
    const QMap<QString, QString> expected{{QStringLiteral("smtplogin"), QStringLiteral("relay")},
                                          {QStringLiteral("smtppassword"), QStringLiteral("relay-pass")}};
    EXPECT_EQ(w->queue().overrides(), expected);
}

TEST_F(TaskSchedulerWindow, AFailedClaimIsShownOnceAndStopsTheQueue)
{
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    // Renamed after the window has opened, so that the opening succeeds and the claim is what
    // fails.
    c().exec(QStringLiteral("ALTER TABLE tasks RENAME TO tasks_elsewhere"));
    test::namedChild<QToolButton>(w, "BPlay")->click();
    w->Timer1Timer();
    EXPECT_EQ(interaction.messages.size(), 1);
    EXPECT_FALSE(test::namedChild<QToolButton>(w, "BPlay")->isChecked());
    EXPECT_FALSE(test::namedChild<QTimer>(w, "Timer1")->isActive());
    c().exec(QStringLiteral("ALTER TABLE tasks_elsewhere RENAME TO tasks"));
}

TEST_F(TaskSchedulerWindow, EditorFollowsTheFocusedTask)
{
    test::insertEmailTask(c(), row(QStringLiteral("first subject")));
    test::insertEmailTask(c(), row(QStringLiteral("second subject")));
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    test::namedChild<ui::GridView>(w, "vTasks")->focusSourceRow(0);
    test::namedChild<QToolButton>(w, "BViewVG")->click();
    // Reads the field list on each call, so no widget pointer is kept across a change of focus.
    auto subject = [w] { return qobject_cast<QPlainTextEdit *>(w->editorFields().at(5))->toPlainText(); };
    EXPECT_EQ(subject(), QStringLiteral("first subject"));
    test::namedChild<ui::GridView>(w, "vTasks")->focusSourceRow(1);
    EXPECT_EQ(subject(), QStringLiteral("second subject"));
    // The same button hides the editor again.
    test::namedChild<QToolButton>(w, "BViewVG")->click();
    EXPECT_FALSE(test::namedChild<QWidget>(w, "lgEditor")->isVisibleTo(w));
}

TEST_F(TaskSchedulerWindow, TheTimerSendsTheWholeQueueThenReleasesTheButton)
{
    for (int i = 0; i < 3; ++i)
        test::insertEmailTask(c(), row(QStringLiteral("message %1").arg(i)));
    TFTaskScheduler *w = open();
    ASSERT_TRUE(w);
    // With no delay, three tasks need about seven ticks: one claim, a clearing and a claiming tick
    // for each of the next two, then a clearing tick and one that finds nothing. That stays well
    // within the 30 seconds allowed below.
    test::namedChild<QSpinBox>(w, "EDelay")->setValue(0);
    test::namedChild<QToolButton>(w, "BPlay")->click();
    // One second per tick: claim, then after each send one tick clears the
    // delay and the next claims; the tick after the last send finds nothing.
    EXPECT_TRUE(
        QTest::qWaitFor([w] { return !test::namedChild<QToolButton>(w, "BPlay")->isChecked(); }, 30000));
    EXPECT_EQ(test::namedChild<QToolButton>(w, "BPlay")->text(), QStringLiteral("Envoyer"));
    EXPECT_EQ(
        c().selectValue(QStringLiteral("SELECT count(*) FROM tasks WHERE finished IS NOT NULL")).toInt(), 3);
    ASSERT_TRUE(peer.waitForMessages(3));
    // Checks the exact count after the wait, so a task that was sent twice by then would show.
    EXPECT_EQ(peer.messages().size(), 3u);
}
