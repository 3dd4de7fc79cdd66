/*
 * Sends one message over SMTP with libcurl and turns the result into a single outcome. DoSend
 * resets the state, builds the payload, configures a handle and runs it; libcurl then calls back
 * into the object through SmtpSenderCallbacks to fetch the payload, check the clock and report
 * each protocol line. onDebug derives the current step, the last reply and the delivery from those
 * lines, and finish combines them with libcurl's code into lasterror and lasterrornum. The
 * callbacks run inside curl_easy_perform, on the caller's thread, so the shared members need no
 * lock.
 */
#include "royaltystatements/mail/SmtpSender.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace zelmo::royaltystatements
{

using Clock = std::chrono::steady_clock;

// libcurl takes plain C function pointers, so these static functions turn its user pointer back
// into the sender. DoSend passes that pointer once for each callback; a callback without it would
// work on a wrong object.
struct SmtpSenderCallbacks {
    static int debug(CURL *, curl_infotype type, char *data, size_t size, void *self)
    {
        static_cast<SmtpSender *>(self)->onDebug(type, data, size);
        return 0;
    }
    static int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // A non-zero result makes libcurl abort the transfer. Its code then only says that a
        // callback stopped it, so finish relies on m_timedOut to report a time-out.
        return static_cast<SmtpSender *>(self)->onProgress() ? 0 : 1;
    }
    static size_t read(char *buffer, size_t size, size_t count, void *self)
    {
        return static_cast<SmtpSender *>(self)->readPayload(buffer, size * count);
    }
};

namespace
{

void initialiseCurlOnce()
{
    // curl_global_init is not thread-safe in every libcurl build, and senders may be created on
    // several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The outcome names of the steps, as the client's requests are called.
QString stepOfCommand(const QByteArray &line)
{
    const QByteArray upper = line.toUpper();
    if (upper.startsWith("EHLO"))
        return QStringLiteral("smtpEhlo");
    if (upper.startsWith("HELO"))
        return QStringLiteral("smtpHelo");
    if (upper.startsWith("STARTTLS"))
        return QStringLiteral("smtpStartTls");
    if (upper.startsWith("AUTH"))
        return QStringLiteral("smtpAuth");
    if (upper.startsWith("MAIL FROM"))
        return QStringLiteral("smtpMailFrom");
    if (upper.startsWith("RCPT TO"))
        return QStringLiteral("smtpRcptTo");
    if (upper.startsWith("DATA"))
        return QStringLiteral("smtpData");
    if (upper.startsWith("QUIT"))
        return QStringLiteral("smtpQuit");
    // An empty step is ignored by onDebug, so a line that is no known command, such as credentials
    // sent alone, leaves the step before it current.
    return QString();
}

bool isConnectionLost(int code)
{
    return code == CURLE_GOT_NOTHING || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR ||
           code == CURLE_PARTIAL_FILE;
}

} // namespace

SmtpSender::SmtpSender()
{
    initialiseCurlOnce();
}

SmtpSender::~SmtpSender() = default;

// Runs for every line and record libcurl reports. The first reply of 400 or more freezes m_step,
// m_replyCode and m_reply, so that later traffic cannot hide the refusal; only the transcript goes
// on growing.
void SmtpSender::onDebug(int type, const char *data, size_t size)
{
    const QByteArray text(data, static_cast<qsizetype>(size));
    switch (type) {
    case CURLINFO_HEADER_OUT: {
        touch();
        const QByteArray line = text.trimmed();
        const QString step = stepOfCommand(line);
        // After a refusal libcurl closes with QUIT: the refused step stays
        // the one reported.
        if (!step.isEmpty() && m_replyCode < 400)
            m_step = step;
        // The credentials go either on the AUTH line or alone after a 334.
        if (m_step == QLatin1String("smtpAuth"))
            m_transcript << (line.toUpper().startsWith("AUTH") ? QString::fromLatin1(line.left(10)) + " ****"
                                                               : QStringLiteral("****"));
        else
            m_transcript << QStringLiteral("> ") + QString::fromUtf8(line);
        break;
    }
    case CURLINFO_HEADER_IN: {
        touch();
        // Of "250-SIZE" and "250 HELP" only the second counts: its fourth character is a space. A
        // bare "250" counts too.
        const QByteArray line = text.trimmed();
        m_transcript << QStringLiteral("< ") + QString::fromUtf8(line);
        // Only the last line of a multi-line reply ("250 ..." after "250-...")
        // completes the step.
        if (line.size() >= 3 && (line.size() == 3 || line.at(3) == ' ') && m_replyCode < 400) {
            m_replyCode = line.left(3).toInt();
            m_reply = QString::fromUtf8(line);
            // DATA gets two replies. 354 only invites the text; the 2xx after it, such as 250, is
            // the acceptance. Without m_dataStarted the two could not be told apart, and a later
            // reply to QUIT does not count because the step has moved on.
            if (m_step == QLatin1String("smtpData")) {
                if (m_replyCode == 354)
                    m_dataStarted = true;
                else if (m_dataStarted && m_replyCode >= 200 && m_replyCode < 300)
                    m_delivered = true;
            }
        }
        break;
    }
    // Payload and TLS records restart the clock but stay out of the transcript.
    case CURLINFO_DATA_OUT:
    case CURLINFO_SSL_DATA_IN:
    case CURLINFO_SSL_DATA_OUT:
        touch();
        break;
    case CURLINFO_TEXT:
        m_transcript << QStringLiteral("* ") + QString::fromUtf8(text.trimmed());
        break;
    default:
        break;
    }
}

// Called by libcurl at intervals, even when nothing moves, which is what lets a silent connection
// time out. The time left passed to the callback never goes below 0.
bool SmtpSender::onProgress()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastActivity).count();
    if (m_callback)
        m_callback(static_cast<int>(std::max<qint64>(0, TimeOut - elapsed)), lasterror);
    if (elapsed < TimeOut)
        return true;
    m_timedOut = true;
    return false;
}

// Hands out the next piece of the payload; returning 0 tells libcurl that the message is complete.
// With 20000 bytes and a buffer of 16384 the calls return 16384, 3616 and 0.
size_t SmtpSender::readPayload(char *buffer, size_t size)
{
    const size_t n = std::min(size, static_cast<size_t>(m_payload.size() - m_offset));
    std::copy_n(m_payload.constData() + m_offset, n, buffer);
    m_offset += static_cast<qsizetype>(n);
    touch();
    return n;
}

bool SmtpSender::DoSend(const MailMessage &message, const TSendmailCallback &callback)
{
    // A reply code of 400 or more left from an earlier run would freeze the step and reply from
    // the start, so all state is cleared before anything can fail.
    lasterror.clear();
    lasterrornum = 0;
    m_transcript.clear();
    m_step.clear();
    m_replyCode = 0;
    m_reply.clear();
    m_dataStarted = m_delivered = m_timedOut = false;
    m_callback = callback;
    m_offset = 0;

    // Addresses and message are built before any connection exists. Errors found at this stage
    // carry lasterrornum -2, which sets them apart from network and server errors.
    QString from;
    QStringList recipients;
    try {
        from = envelopeSender(message);
        recipients = envelopeRecipients(message);
        m_payload = buildMimeMessage(message, QDateTime::currentDateTime());
    } catch (const MailError &e) {
        lasterror = e.message();
        lasterrornum = -2;
        return false;
    }
    // The host goes into a URL, where ":", "/" or "@" would change its meaning: "mail:25" is
    // refused, and so is an IPv6 literal.
    const QString host = settings.host.trimmed();
    if (host.isEmpty() || host.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9.\\-]")))) {
        lasterror = QStringLiteral("smtpConnect: serveur SMTP invalide : ") + host;
        lasterrornum = -2;
        return false;
    }
    if (settings.port <= 0 || settings.port > 65535) {
        lasterror = QStringLiteral("smtpConnect: port SMTP invalide : %1").arg(settings.port);
        lasterrornum = -2;
        return false;
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    // libcurl keeps the recipient list by pointer without copying it, so the list must outlive the
    // transfer.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(nullptr, &curl_slist_free_all);
    // curl_slist_append returns the head of the list. Without release, reset would free the very
    // list that was just extended.
    for (const QString &r : recipients)
        rcpt.reset(curl_slist_append(rcpt.release(), ("<" + r.toUtf8() + ">").constData()));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = (settings.implicitTls ? "smtps://" : "smtp://") + host.toUtf8() + ":" +
                           QByteArray::number(settings.port);
    const QByteArray mailFrom = "<" + from.toUtf8() + ">";
    const QByteArray user = settings.username.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray caFile = settings.caFile.toUtf8();
    // Rounded up to whole seconds and at least 1: 1500 ms gives 2. A 0 would not mean an immediate
    // time-out to libcurl but a default or no limit.
    const long stepSeconds = std::max(1L, static_cast<long>((TimeOut + 999) / 1000));

    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for time-outs, which do not mix with threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    // An empty proxy and "*" keep libcurl from taking one from the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN");
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &SmtpSenderCallbacks::read);
    curl_easy_setopt(c, CURLOPT_READDATA, this);
    // Each step has TimeOut: the server's replies by the response time-out, a
    // stalled upload by the low-speed limit, anything else by the progress
    // callback's clock, which every command, reply and TLS record restarts.
    // The connection phase of libcurl spans several steps (greeting, EHLO,
    // STARTTLS, EHLO, AUTH), hence its wider bound.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeOut) * 8);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, stepSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stepSeconds);
    // Progress calls are off by default, and without them onProgress would never run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &SmtpSenderCallbacks::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    // The debug callback is only called in verbose mode. This is more than logging: steps, replies
    // and m_delivered all come from it.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &SmtpSenderCallbacks::debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);

    // Starts the clock of the first step; a stale or unset time would make onProgress abort at
    // once.
    touch();
    const CURLcode code = curl_easy_perform(c);
    finish(code, QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code)));
    // Cleaning up sends QUIT; what it meets no longer changes the outcome.
    curl.reset();
    return m_delivered;
}

// Picks one outcome, the most telling first. lasterrornum is -1 for a time-out, the server's code
// for a refusal, and 10000 plus libcurl's code otherwise, so a refused connection (7) gives 10007.
void SmtpSender::finish(int code, const QString &curlMessage)
{
    // Acceptance by the server outranks any later failure: reporting an error here would make the
    // caller send the message twice. Success leaves "Quit 0" in lasterror, so an empty text is no
    // test for it.
    if (code == CURLE_OK || m_delivered) {
        m_delivered = true;
        lasterrornum = 0;
        lasterror = QStringLiteral("Quit 0");
        return;
    }
    // No step yet means that no command had been sent, so the failure belongs to the connection.
    const QString step = m_step.isEmpty() ? QStringLiteral("smtpConnect") : m_step;
    if (m_timedOut || code == CURLE_OPERATION_TIMEDOUT) {
        lasterror = QStringLiteral("TimeOut");
        lasterrornum = -1;
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
               code == CURLE_COULDNT_RESOLVE_PROXY) {
        lasterror = QStringLiteral("smtpConnect: ") + curlMessage;
        lasterrornum = 10000 + code;
    } else if (code == CURLE_USE_SSL_FAILED) {
        lasterror = QStringLiteral("smtpStartTls: ") + (m_replyCode >= 400 ? m_reply : curlMessage);
        lasterrornum = m_replyCode >= 400 ? m_replyCode : 10000 + code;
    } else if (m_replyCode >= 400) {
        // Tested before the lost connection, because a server may refuse and then hang up, and its
        // reply explains more.
        lasterror = (step == QLatin1String("smtpRcptTo") ? QStringLiteral("RcptTo") : step) +
                    QStringLiteral(": ") + m_reply;
        lasterrornum = m_replyCode;
    } else if (isConnectionLost(code)) {
        lasterror = QStringLiteral("SessionClosed: ") + curlMessage;
        lasterrornum = 10000 + code;
    } else {
        lasterror = step + QStringLiteral(": ") + curlMessage;
        lasterrornum = 10000 + code;
    }
}

} // namespace zelmo::royaltystatements
