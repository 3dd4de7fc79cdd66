#pragma once

#include "royaltystatements/mail/MailMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace zelmo::royaltystatements
{

// Where and as whom one message is sent.
struct SmtpSettings {
    QString host;
    int port = 0;
    // TLS from the first byte (the queue sets it for port 465); otherwise
    // STARTTLS is required before anything else is sent.
    bool implicitTls = false;
    QString username;
    QString password; // in the clear; an empty user name sends no AUTH
    // Extra trusted roots (tests only); empty: the system's trusted roots.
    QString caFile;
};

// One SMTP conversation (connect, EHLO, STARTTLS, EHLO, AUTH PLAIN, MAIL
// FROM, RCPT TO, DATA, QUIT) over libcurl, in the calling thread; one object
// per message. The certificate chain and the host name are always verified.
// No proxy is used, whatever the environment says, and only IPv4.
class SmtpSender
{
public:
    // Time left before the current step times out, and the last outcome.
    using TSendmailCallback = std::function<void(int timeLeft, const QString &lastmessage)>;

    SmtpSender();
    ~SmtpSender();
    SmtpSender(const SmtpSender &) = delete;
    SmtpSender &operator=(const SmtpSender &) = delete;

    SmtpSettings settings;
    // Milliseconds allowed for each step, counted from the last completed one.
    int TimeOut = 30000;

    // Runs the conversation; true once the server accepted the message (its
    // reply to the end of DATA), even when the closing QUIT then fails.
    // Otherwise lasterror names the step and gives the reason: "smtpConnect:
    // ...", "smtpStartTls: ...", "smtpAuth: 535 ...", "RcptTo: 550 ...",
    // "SessionClosed: ...", or "TimeOut" (lasterrornum -1).
    bool DoSend(const MailMessage &message, const TSendmailCallback &callback = {});

    QString lasterror;
    int lasterrornum = 0;

    // The commands and replies of the last conversation, one per line, the
    // credentials of AUTH replaced by "****"; for diagnostics.
    const QStringList &transcript() const { return m_transcript; }

private:
    friend struct SmtpSenderCallbacks;
    void onDebug(int type, const char *data, size_t size);
    bool onProgress();
    size_t readPayload(char *buffer, size_t size);
    void touch() { m_lastActivity = std::chrono::steady_clock::now(); }
    void finish(int curlCode, const QString &curlMessage);

    QByteArray m_payload;
    qsizetype m_offset = 0;
    QString m_step;
    int m_replyCode = 0;
    QString m_reply;
    bool m_dataStarted = false;
    bool m_delivered = false;
    bool m_timedOut = false;
    std::chrono::steady_clock::time_point m_lastActivity;
    TSendmailCallback m_callback;
    QStringList m_transcript;
};

} // namespace zelmo::royaltystatements
