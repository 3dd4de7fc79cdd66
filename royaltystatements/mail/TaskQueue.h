#pragma once

#include "royaltystatements/mail/MailMessage.h"
#include "royaltystatements/mail/SmtpSender.h"

#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// A stored password back in the clear; nullopt when it cannot be revealed.
// A value stored in the clear comes back unchanged.
using RevealSecret = std::function<std::optional<QString>(const QString &stored)>;

// One attempt of a task, as the claim returned it.
struct ClaimedTask {
    int idtask = -1;
    QString tasktype;
    // `timelasttry` of this attempt as the server's text: the outcome is
    // written only while the row still belongs to this attempt.
    QString claimedAt;
};

// An EMAIL task read and checked, ready for the SMTP conversation; `error`
// set instead when the task cannot be sent (the task's error text).
struct PreparedEmail {
    SmtpSettings settings;
    MailMessage message;
    QString error;
};

// The queue of `tasks`: claims, the e-mail of a task, outcomes and
// re-scheduling. It works on a session of its own, copied from the
// connection it is given: on a shared session a claim could fall inside
// another window's transaction and be rolled back after the message had
// gone, and the message would go twice.
//
// The claim is committed at once (other windows see the task sending); then
// the session holds the task's row lock in a transaction that the outcome
// ends. A sender that dies loses its connection and the lock with it: the
// next claim of any sender finds a sending e-mail whose row nobody holds and
// puts it back in the queue with kSenderGone in its error text. Each failed
// attempt in a row waits twice as long as the one before (retryDelay,
// 2 x retryDelay, ...) up to retryDelayCap.
//
// The SMTP overrides ("smtphost", "smtplogin", "smtppassword" in the clear,
// "smtpreplyto") replace the task's values when present.
class TaskQueue
{
public:
    TaskQueue(const db::Connection &connection, QMap<QString, QString> overrides,
              RevealSecret revealPassword);
    ~TaskQueue();
    TaskQueue(const TaskQueue &) = delete;
    TaskQueue &operator=(const TaskQueue &) = delete;

    const QMap<QString, QString> &overrides() const { return m_overrides; }

    // Time allowed per SMTP step and extra trusted roots; tests shorten and set them.
    int smtpTimeOut = 30000;
    QString smtpCaFile;
    // Seconds before the first retry of a failed task, and the longest wait.
    double retryDelay = 60;
    double retryDelayCap = 3600;
    // Seconds a sending task stays its sender's before a sender that holds
    // no lock on it counts as gone: covers the moment between the claim's
    // commit and the lock.
    double senderGoneAfter = 10;

    // The start of the error text of a task whose sender went away.
    static const QString kSenderGone;

    // Puts back in the queue the e-mails whose sender is gone; their count.
    // Throws DbError.
    int recoverAbandonedTasks();

    // Takes the waiting task tried longest ago (never tried first, then the
    // oldest created) whose retry time has come, in one statement that skips
    // rows another session is claiming; nullopt when none is waiting. An
    // e-mail's row then stays locked until recordOutcome. Throws DbError.
    std::optional<ClaimedTask> ClaimNextTask();

    // Reads the task's attributes and attachments and builds its message.
    // Throws DbError; a task that cannot be sent gives `error`.
    PreparedEmail prepareEmail(int idtask);
    // The SMTP conversation of a prepared e-mail, in the calling thread (no
    // database use): "" on success, else the error text.
    static QString sendPrepared(const PreparedEmail &email, int timeOut);

    // prepareEmail then sendPrepared: "" on success, else the error text.
    QString SendEmailTask(int idtask);

    // The end of an attempt: waiting again with its error (cut to 200
    // characters), or done when `error` is empty; releases the task's lock.
    // Throws DbError.
    void recordOutcome(const ClaimedTask &task, const QString &error);

    // Claims one task, sends it when it is an e-mail and records the outcome;
    // nullopt when nothing was waiting, otherwise the claim and the error
    // text ("" on success; a task of another type stays sending).
    struct Processed {
        ClaimedTask task;
        QString error;
    };
    std::optional<Processed> processNext();

    // Makes a task waiting again and first in line (its error text stays);
    // false, changing nothing, while a live sender is sending it.
    bool reschedule(int idtask);
    // Whether a task waits, claimable now or once its retry time has come.
    bool hasWaitingTasks();

    // The stored `attributes` of a task ("" when it has none), and their
    // replacement. Throw DbError.
    QString attributesOf(int idtask);
    void saveAttributes(int idtask, const QString &attributes);

    // The queue's own session, connected on first use.
    db::Connection &connection() { return session(); }

private:
    db::Connection &session();
    void endAttempt(bool commit);

    std::unique_ptr<db::Connection> m_connection;
    QMap<QString, QString> m_overrides;
    RevealSecret m_revealPassword;
    // The session holds a claimed task's row lock in an open transaction.
    bool m_holdingTask = false;
};

} // namespace zelmo::royaltystatements
