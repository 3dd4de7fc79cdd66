#include "royaltystatements/mail/TaskQueue.h"

#include "appcore/db/Connection.h"
#include "royaltystatements/mail/EmailTaskAttributes.h"
#include "royaltystatements/mail/MailTextRoutines.h"

#include <QByteArray>

namespace zelmo::royaltystatements
{

namespace
{

const QString Email = QStringLiteral("EMAIL");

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
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

TaskQueue::TaskQueue(const db::Connection &connection, QMap<QString, QString> overrides,
                     RevealSecret revealPassword)
    : m_connection(connection.privateCopy(QStringLiteral("Zelmo - Task scheduler"))),
      m_overrides(std::move(overrides)), m_revealPassword(std::move(revealPassword))
{
}

TaskQueue::~TaskQueue() = default;

db::Connection &TaskQueue::session()
{
    // Opened on first use, so that a window can show before the server answers.
    if (!m_connection->isOpen())
        m_connection->connect();
    return *m_connection;
}

std::optional<ClaimedTask> TaskQueue::ClaimNextTask()
{
    // The conditions are repeated outside the sub-select: a row another
    // session finished between the two reads is left alone.
    const db::ResultSet r = session().exec(QStringLiteral(
        "UPDATE tasks SET started = now(), starter = SESSION_USER, timelasttry = now(), "
        "errormessage = 'Envoi en cours...' "
        "WHERE idtask = (SELECT idtask FROM tasks WHERE isactive AND started IS NULL AND finished IS NULL "
        "ORDER BY timelasttry NULLS FIRST, created, idtask LIMIT 1 FOR UPDATE SKIP LOCKED) "
        "AND isactive AND started IS NULL AND finished IS NULL "
        "RETURNING idtask, tasktype, timelasttry::text"));
    if (r.rowCount() == 0)
        return std::nullopt;
    return ClaimedTask{r.value(0, 0).toInt(), r.text(0, 1), r.text(0, 2)};
}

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
        s.host = m_overrides.value(QStringLiteral("smtphost"), required(a, "smtp.host"));
        s.username = m_overrides.value(QStringLiteral("smtplogin"), required(a, "smtp.username"));
        const QString storedPassword = required(a, "smtp.password");
        if (m_overrides.contains(QStringLiteral("smtppassword"))) {
            s.password = m_overrides.value(QStringLiteral("smtppassword"));
        } else {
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
        m.bcc = taskAttribute(a, QStringLiteral("smtp.bcc"));
        m.replyTo = m_overrides.value(QStringLiteral("smtpreplyto"));
        for (int i = 0; i < 3; ++i) {
            const QString name = r.text(0, 1 + 2 * i);
            if (name.isEmpty())
                continue;
            m.attachments.push_back({SanitizeAttachmentName(lastPathComponent(name)),
                                     QByteArray::fromBase64(r.text(0, 2 + 2 * i).toLatin1())});
        }
        // Checked here so that a bad address is the task's error before any
        // connection is made.
        envelopeSender(m);
        envelopeRecipients(m);
        if (m.replyTo.trimmed().size())
            parseMailAddress(m.replyTo);
    } catch (const MailError &e) {
        email.error = e.message();
    }
    return email;
}

QString TaskQueue::sendPrepared(const PreparedEmail &email, int timeOut)
{
    if (!email.error.isEmpty())
        return email.error;
    SmtpSender sender;
    sender.TimeOut = timeOut;
    sender.settings = email.settings;
    return sender.DoSend(email.message) ? QString() : sender.lasterror;
}

QString TaskQueue::SendEmailTask(int idtask)
{
    return sendPrepared(prepareEmail(idtask), smtpTimeOut);
}

void TaskQueue::recordOutcome(const ClaimedTask &task, const QString &error)
{
    session().exec(QStringLiteral("UPDATE tasks SET started = NULL, starter = NULL, "
                                  "errormessage = left(:error, 200), "
                                  "finished = CASE WHEN :done THEN now() END "
                                  "WHERE idtask = :idtask AND timelasttry = CAST(:claimed AS timestamp)"),
                   {{QStringLiteral("error"), error},
                    {QStringLiteral("done"), error.isEmpty()},
                    {QStringLiteral("idtask"), task.idtask},
                    {QStringLiteral("claimed"), task.claimedAt}});
}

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

void TaskQueue::reschedule(int idtask)
{
    session().exec(
        QStringLiteral(
            "UPDATE tasks SET started = NULL, finished = NULL, timelasttry = NULL WHERE idtask = :idtask"),
        {{QStringLiteral("idtask"), idtask}});
}

QString TaskQueue::attributesOf(int idtask)
{
    return session()
        .selectValue(QStringLiteral("SELECT attributes FROM tasks WHERE idtask = :idtask"),
                     {{QStringLiteral("idtask"), idtask}})
        .toString();
}

void TaskQueue::saveAttributes(int idtask, const QString &attributes)
{
    session().exec(QStringLiteral("UPDATE tasks SET attributes = :attributes WHERE idtask = :idtask"),
                   {{QStringLiteral("attributes"), attributes}, {QStringLiteral("idtask"), idtask}});
}

} // namespace zelmo::royaltystatements
