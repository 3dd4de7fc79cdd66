/*
 * Works through a table of tasks on a connection of its own: processNext claims the next due task
 * and, for an e-mail, prepares it, sends it with SmtpSender and records the outcome. The claim is
 * first committed on the row, then guarded by a row lock in a transaction that stays open until
 * the outcome is written, so other sessions can tell a working sender from a vanished one.
 * m_holdingTask tells whether that transaction is open. The claim's timelasttry identifies the
 * attempt, and an outcome is written only while the row still carries it.
 */
#include "royaltystatements/mail/TaskQueue.h"

#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "royaltystatements/mail/EmailTaskAttributes.h"
#include "royaltystatements/mail/MailTextRoutines.h"

#include <QByteArray>

namespace zelmo::royaltystatements
{

namespace
{

// The statement in recoverAbandonedTasks spells this type out itself, so both must change
// together.
const QString Email = QStringLiteral("EMAIL");

// Goes by the found flag and not by the value: an attribute that is present but empty passes, and
// only an absent one throws.
QString required(const std::vector<TaskAttribute> &attributes, const char *name)
{
    bool found = false;
    const QString value = taskAttribute(attributes, QString::fromLatin1(name), &found);
    if (!found)
        throw MailError(QStringLiteral("Attribut manquant : ") + QString::fromLatin1(name));
    return value;
}

QString lastPathComponent(const QString &path)
{
    // Both separators count, whatever the platform: "C:\a/b.pdf" gives "b.pdf". Without a
    // separator both searches return -1 and the whole text is kept.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

// The transaction of a claimed e-mail spans the whole send. On a shared connection the caller's
// own statements would fall into it and be rolled back with it.
TaskQueue::TaskQueue(const db::Connection &connection, QMap<QString, QString> overrides,
                     RevealSecret revealPassword)
    : m_connection(connection.privateCopy(QStringLiteral("Zelmo - Task scheduler"))),
      m_overrides(std::move(overrides)), m_revealPassword(std::move(revealPassword))
{
}

const QString TaskQueue::kSenderGone =
    QStringLiteral("Expéditeur disparu pendant l'envoi (connexion perdue)");

TaskQueue::~TaskQueue() = default;

db::Connection &TaskQueue::session()
{
    // Opened on first use, so that a window can show before the server answers.
    if (!m_connection->isOpen())
        m_connection->connect();
    return *m_connection;
}

namespace
{

// A waiting task whose retry time has come: never tried, re-scheduled,
// sent once, or failed `failedattempts` times in a row and waited
// retryDelay x 2^(failures - 1), at most retryDelayCap, since its last try.
const char kRetryDue[] =
    "(timelasttry IS NULL OR coalesce(errormessage, '') = '' OR timelasttry + make_interval(secs => "
    "least(CAST(:cap AS float8), CAST(:delay AS float8) * 2 ^ least(greatest(failedattempts, 1) - 1, 30)))"
    " <= now())";

} // namespace

// Gives e-mails of vanished senders back to the queue and returns their number. The age condition
// protects a fresh claim whose sender has not taken its lock yet. The starter joined to the
// message is the old value, since UPDATE reads the row as it was. With a message set and one more
// failure counted, the usual retry wait applies, measured from the lost attempt.
int TaskQueue::recoverAbandonedTasks()
{
    // A live sender holds the row lock of its task, and SKIP LOCKED passes
    // it by; the lock of a dead one went with its connection. Only e-mails:
    // a task of another type stays sending by design.
    const db::ResultSet r = session().exec(
        QStringLiteral(
            "UPDATE tasks SET started = NULL, starter = NULL, failedattempts = failedattempts + 1, "
            "errormessage = left(:gone || coalesce(' : ' || starter, ''), 200) "
            "WHERE idtask IN (SELECT idtask FROM tasks WHERE started IS NOT NULL AND finished IS NULL "
            "AND tasktype = 'EMAIL' AND timelasttry < now() - make_interval(secs => CAST(:after AS float8)) "
            "FOR UPDATE SKIP LOCKED) "
            "RETURNING idtask"),
        {{QStringLiteral("gone"), kSenderGone}, {QStringLiteral("after"), senderGoneAfter}});
    return r.rowCount();
}

std::optional<ClaimedTask> TaskQueue::ClaimNextTask()
{
    // Frees the old lock and keeps the BEGIN below from running inside an open transaction. The
    // earlier claim was committed, so that row stays marked as started until recoverAbandonedTasks
    // finds it old enough.
    if (m_holdingTask)
        endAttempt(false); // an attempt whose outcome was never written
    recoverAbandonedTasks();
    // With a delay of 60 s and a cap of 3600 s, the third failure in a row waits 60 x 2^2 = 240 s;
    // the seventh would wait 3840 s and is cut to 3600.
    const db::Params due{{QStringLiteral("delay"), retryDelay}, {QStringLiteral("cap"), retryDelayCap}};
    for (;;) {
        // The conditions are repeated outside the sub-select: a row another
        // session finished between the two reads is left alone.
        const db::ResultSet r = session().exec(
            QStringLiteral(
                "UPDATE tasks SET started = now(), starter = SESSION_USER, timelasttry = now(), "
                "errormessage = 'Envoi en cours...' "
                "WHERE idtask = (SELECT idtask FROM tasks WHERE isactive AND started IS NULL AND finished IS "
                "NULL "
                "AND %1 ORDER BY timelasttry NULLS FIRST, created, idtask LIMIT 1 FOR UPDATE SKIP LOCKED) "
                "AND isactive AND started IS NULL AND finished IS NULL "
                "RETURNING idtask, tasktype, timelasttry::text")
                .arg(QLatin1String(kRetryDue)),
            due);
        // Nothing is due now, though tasks may still be sitting out their retry wait;
        // hasWaitingTasks counts those as well.
        if (r.rowCount() == 0)
            return std::nullopt;
        // The claim time stays text because it is compared for equality later: QDateTime holds
        // milliseconds, the database microseconds, and a rounded value would match no row.
        ClaimedTask task{r.value(0, 0).toInt(), r.text(0, 1), r.text(0, 2)};
        // Other types come back with no transaction open and no lock held.
        if (task.tasktype != Email)
            return task;
        // The lock that tells the other senders this one is alive; the
        // claim is checked again under it, in case it was taken back.
        session().exec(QStringLiteral("BEGIN"));
        // Set only once BEGIN has succeeded, so that endAttempt never closes a transaction that
        // was not opened. The claim itself was committed before it: inside the transaction it
        // would be invisible to other sessions and would vanish with a crash.
        m_holdingTask = true;
        const db::ResultSet held = session().exec(
            QStringLiteral("SELECT 1 FROM tasks WHERE idtask = :idtask AND started IS NOT NULL "
                           "AND finished IS NULL AND timelasttry = CAST(:claimed AS timestamp) FOR UPDATE"),
            {{QStringLiteral("idtask"), task.idtask}, {QStringLiteral("claimed"), task.claimedAt}});
        if (held.rowCount() == 1)
            return task;
        // The claim was lost between the two statements; the transaction has changed nothing, and
        // the loop looks for another task.
        endAttempt(true);
    }
}

void TaskQueue::endAttempt(bool commit)
{
    // Cleared first, so that a failing COMMIT does not leave the queue believing it still holds a
    // task.
    m_holdingTask = false;
    try {
        session().exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    } catch (const db::DbError &) {
        if (commit)
            throw;
        // A lost connection rolled back already.
    }
}

// Turns a stored task into settings and a message. Bad or missing data ends up in the error
// member, where processNext can record it as the task's outcome; database errors are not caught
// and reach the caller.
PreparedEmail TaskQueue::prepareEmail(int idtask)
{
    const db::ResultSet r =
        session().exec(QStringLiteral("SELECT attributes, "
                                      "attachment1filename, encode(attachment1, 'base64'), "
                                      "attachment2filename, encode(attachment2, 'base64'), "
                                      "attachment3filename, encode(attachment3, 'base64') "
                                      "FROM tasks WHERE idtask = :idtask"),
                       {{QStringLiteral("idtask"), idtask}});
    PreparedEmail email;
    if (r.rowCount() == 0) {
        email.error = QStringLiteral("Tâche %1 introuvable").arg(idtask);
        return email;
    }
    try {
        const std::vector<TaskAttribute> a = readTaskAttributes(r.text(0, 0));
        SmtpSettings &s = email.settings;
        const QString portText = required(a, "smtp.port");
        bool ok = false;
        s.port = portText.trimmed().toInt(&ok);
        if (!ok || s.port <= 0 || s.port > 65535)
            throw MailError(QStringLiteral("smtp.port invalide : ") + portText);
        s.implicitTls = s.port == 465;
        // The default argument is evaluated even when an override exists, so a missing attribute
        // is an error in both cases.
        s.host = m_overrides.value(QStringLiteral("smtphost"), required(a, "smtp.host"));
        s.username = m_overrides.value(QStringLiteral("smtplogin"), required(a, "smtp.username"));
        const QString storedPassword = required(a, "smtp.password");
        if (m_overrides.contains(QStringLiteral("smtppassword"))) {
            s.password = m_overrides.value(QStringLiteral("smtppassword"));
        } else {
            // Without a reveal function the stored text is used as it is. An empty optional means
            // that revealing failed, which differs from an empty password.
            const std::optional<QString> clear =
                m_revealPassword ? m_revealPassword(storedPassword) : std::optional<QString>(storedPassword);
            if (!clear)
                throw MailError(
                    QStringLiteral("smtpAuth: le mot de passe SMTP enregistré ne peut pas être "
                                   "déchiffré ; saisissez-le à nouveau dans la fiche de la société"));
            s.password = *clear;
        }
        s.caFile = smtpCaFile;

        MailMessage &m = email.message;
        m.from = required(a, "smtp.from");
        m.subject = required(a, "smtp.subject");
        m.text = required(a, "smtp.message");
        m.to = required(a, "smtp.to");
        // Optional, unlike the attributes above: its absence is not an error.
        m.bcc = taskAttribute(a, QStringLiteral("smtp.bcc"));
        m.replyTo = m_overrides.value(QStringLiteral("smtpreplyto"));
        for (int i = 0; i < 3; ++i) {
            // Names stand in columns 1, 3 and 5 and their contents in 2, 4 and 6. An empty name
            // skips the slot, whatever its content column holds.
            const QString name = r.text(0, 1 + 2 * i);
            if (name.isEmpty())
                continue;
            // The directory is cut off before the name is sanitised. PostgreSQL breaks its Base64
            // into lines, and fromBase64 skips the line ends.
            m.attachments.push_back({SanitizeAttachmentName(lastPathComponent(name)),
                                     QByteArray::fromBase64(r.text(0, 2 + 2 * i).toLatin1())});
        }
        // Checked here so that a bad address is the task's error before any
        // connection is made.
        envelopeSender(m);
        // Only the possible exception matters; DoSend works out the recipients again.
        envelopeRecipients(m);
        if (m.replyTo.trimmed().size())
            parseMailAddress(m.replyTo);
    } catch (const MailError &e) {
        email.error = e.message();
    }
    return email;
}

// An empty result means success. That is why lasterror is returned only after a failure: on
// success it still holds a text.
QString TaskQueue::sendPrepared(const PreparedEmail &email, int timeOut)
{
    if (!email.error.isEmpty())
        return email.error;
    SmtpSender sender;
    sender.TimeOut = timeOut;
    sender.settings = email.settings;
    return sender.DoSend(email.message) ? QString() : sender.lasterror;
}

// Sends without claiming or recording anything; processNext does both around it.
QString TaskQueue::SendEmailTask(int idtask)
{
    return sendPrepared(prepareEmail(idtask), smtpTimeOut);
}

// An empty error finishes the task and resets its failures. Any other text leaves finished null
// and adds a failure, so the task becomes due again after its wait. If the claim was taken back
// meanwhile, timelasttry differs and no row changes, which leaves the newer attempt's state
// intact.
void TaskQueue::recordOutcome(const ClaimedTask &task, const QString &error)
{
    try {
        session().exec(QStringLiteral("UPDATE tasks SET started = NULL, starter = NULL, "
                                      "errormessage = left(:error, 200), "
                                      "finished = CASE WHEN :done THEN now() END, "
                                      "failedattempts = CASE WHEN :done THEN 0 ELSE failedattempts + 1 END "
                                      "WHERE idtask = :idtask AND timelasttry = CAST(:claimed AS timestamp)"),
                       {{QStringLiteral("error"), error},
                        {QStringLiteral("done"), error.isEmpty()},
                        {QStringLiteral("idtask"), task.idtask},
                        {QStringLiteral("claimed"), task.claimedAt}});
    } catch (...) {
        // The rollback frees the lock but not the committed claim, so the row still looks started
        // and is left to recoverAbandonedTasks.
        if (m_holdingTask)
            endAttempt(false);
        throw;
    }
    // This commit publishes the outcome and releases the lock in one step, so no other session
    // sees the task unlocked but still started.
    if (m_holdingTask)
        endAttempt(true);
}

// One round of the queue; an empty result means that nothing was due. A task of another type is
// returned claimed, with no error and no outcome recorded, and its row stays started.
std::optional<TaskQueue::Processed> TaskQueue::processNext()
{
    const std::optional<ClaimedTask> task = ClaimNextTask();
    if (!task)
        return std::nullopt;
    Processed p{*task, QString()};
    if (task->tasktype != Email)
        return p;
    p.error = SendEmailTask(task->idtask);
    recordOutcome(*task, p.error);
    return p;
}

bool TaskQueue::reschedule(int idtask)
{
    // A task that a live sender holds is left alone rather than waited for:
    // its send may take minutes, and it would go twice.
    const db::ResultSet r = session().exec(
        QStringLiteral(
            "UPDATE tasks SET started = NULL, finished = NULL, timelasttry = NULL, failedattempts = 0 "
            "WHERE idtask = (SELECT idtask FROM tasks WHERE idtask = :idtask FOR UPDATE SKIP LOCKED) "
            "RETURNING idtask"),
        {{QStringLiteral("idtask"), idtask}});
    // No row means either that the task is locked or that it does not exist. The query below
    // separates the two: false for a locked task, true for one that is gone.
    if (r.rowCount() == 1)
        return true;
    return !session()
                .selectValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tasks WHERE idtask = :idtask)"),
                             {{QStringLiteral("idtask"), idtask}})
                .toBool();
}

// Ignores the retry time, so it can be true while ClaimNextTask finds nothing to claim.
bool TaskQueue::hasWaitingTasks()
{
    return session()
        .selectValue(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tasks WHERE isactive AND started IS NULL "
                                    "AND finished IS NULL)"))
        .toBool();
}

QString TaskQueue::attributesOf(int idtask)
{
    return session()
        .selectValue(QStringLiteral("SELECT attributes FROM tasks WHERE idtask = :idtask"),
                     {{QStringLiteral("idtask"), idtask}})
        .toString();
}

// Waits while another session holds the task's row for a send. The retry fields stay as they are,
// so a failed task still sits out its wait unless reschedule clears it.
void TaskQueue::saveAttributes(int idtask, const QString &attributes)
{
    session().exec(QStringLiteral("UPDATE tasks SET attributes = :attributes WHERE idtask = :idtask"),
                   {{QStringLiteral("attributes"), attributes}, {QStringLiteral("idtask"), idtask}});
}

} // namespace zelmo::royaltystatements
