/*
 * Sends real messages through SmtpSender to an SMTP peer on the local machine and checks both ends
 * of the exchange. sendTo configures a sender, times DoSend and returns the result, error and
 * transcript, while the peer keeps the messages it accepted for the tests to read back. One table
 * of peer behaviours covers login, TLS, refusals, delays and lost links. The other tests cover a
 * port without a listener, the content of the mail as parsed on arrival, and addresses refused
 * before any connection.
 */
#include "royaltystatements/mail/SmtpSender.h"
#include "tests/support/LocalPort.h"
#include "tests/support/SmtpTestPeer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace zelmo::royaltystatements;
using zelmo::test::SmtpTestPeer;
namespace test = zelmo::test;

namespace
{

MailMessage plainMessage(const QString &to = QStringLiteral("Jean Martin <jean@example.org>"))
{
    MailMessage m;
    m.from = QStringLiteral("Label <label@example.org>");
    m.to = to;
    m.subject = QStringLiteral("Statement");
    m.text = QStringLiteral("Hello");
    return m;
}

struct SendOutcome {
    bool delivered = false;
    QString lasterror;
    int lasterrornum = 0;
    qint64 elapsedMs = 0;
    QStringList transcript;
};

// Uses a new SmtpSender for each message, so no error or transcript carries over from an earlier
// call. The outcome is copied out because the sender ends with this function.
SendOutcome sendTo(int port, const MailMessage &message, const QString &password = QStringLiteral("secret"),
                   bool implicitTls = false)
{
    SmtpSender sender;
    // Milliseconds, and the cases are built around this value: the slow peer's 1.5 s per reply
    // stays below it although its whole session takes longer, so the limit applies to each wait
    // and not to the sending as a whole.
    sender.TimeOut = 2000;
    sender.settings.host = QStringLiteral("127.0.0.1");
    sender.settings.port = port;
    sender.settings.implicitTls = implicitTls;
    // PeerModes spells out the same name to build the AUTH PLAIN form, so change both together.
    sender.settings.username = QStringLiteral("mailer");
    sender.settings.password = password;
    sender.settings.caFile = SmtpTestPeer::trustedCaFile();
    QElapsedTimer clock;
    clock.start();
    SendOutcome o;
    o.delivered = sender.DoSend(message);
    o.elapsedMs = clock.elapsed();
    o.lasterror = sender.lasterror;
    o.lasterrornum = sender.lasterrornum;
    o.transcript = sender.transcript();
    return o;
}

struct PeerCase {
    const char *name;
    SmtpTestPeer::Options options;
    QString password;
    QString to;
    bool delivered;
    int messagesSaved;
    QString errorStart; // empty: not checked
    qint64 maxMs;
};

} // namespace

TEST(SmtpSender, PeerModes)
{
    auto opts = [](const char *mode, QString refuse = {}, bool untrusted = false) {
        SmtpTestPeer::Options o;
        o.mode = QString::fromLatin1(mode);
        o.refuse = refuse;
        o.untrustedCertificate = untrusted;
        return o;
    };
    const QString to = QStringLiteral("Jean Martin <jean@example.org>");
    const QString secret = QStringLiteral("secret");
    // The hangup case must end within 1500 ms, under the 2000 ms timeout, so a closed link has to
    // be noticed and not waited out. The silent peer can only end by timeout, hence 6000. In the
    // drop case the 250 reply to DATA has already accepted the message, so losing the link
    // afterwards still counts as delivered.
    const std::vector<PeerCase> cases = {
        {"accept all", opts("accept"), secret, to, true, 1, QString(), 15000},
        {"implicit TLS", opts("implicit"), secret, to, true, 1, QString(), 15000},
        {"wrong password", opts("accept"), QStringLiteral("wrong"), to, false, 0,
         QStringLiteral("smtpAuth: 535"), 15000},
        {"no STARTTLS", opts("nostarttls"), secret, to, false, 0, QStringLiteral("smtpStartTls: "), 15000},
        {"refused recipient", opts("accept", QStringLiteral("nobody")), secret,
         QStringLiteral("Nobody <nobody@example.org>"), false, 0, QStringLiteral("RcptTo: 550"), 15000},
        {"silent listener", opts("silent"), secret, to, false, 0, QStringLiteral("TimeOut"), 6000},
        {"replies after 1.5 s each", opts("slow"), secret, to, true, 1, QString(), 60000},
        {"untrusted certificate", opts("accept", {}, true), secret, to, false, 0,
         QStringLiteral("smtpStartTls: "), 15000},
        {"link closed after EHLO", opts("hangup"), secret, to, false, 0, QStringLiteral("SessionClosed: "),
         1500},
        {"link dropped after the 250 of DATA", opts("drop"), secret, to, true, 1, QString(), 15000},
    };
    for (const PeerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer for each case starts with no saved messages, so the count at the end belongs
        // to this case alone.
        SmtpTestPeer peer(c.options);
        ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
        // Only the implicit mode starts TLS right on connecting; elsewhere the client begins in
        // plain text and asks for STARTTLS.
        const SendOutcome o =
            sendTo(peer.port(), plainMessage(c.to), c.password, c.options.mode == QLatin1String("implicit"));
        EXPECT_EQ(o.delivered, c.delivered) << o.lasterror.toStdString() << "\n"
                                            << o.transcript.join(QLatin1Char('\n')).toStdString();
        if (!c.errorStart.isEmpty()) {
            EXPECT_TRUE(o.lasterror.startsWith(c.errorStart))
                << o.lasterror.toStdString() << "\n"
                << o.transcript.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_LE(o.elapsedMs, c.maxMs);
        // Neither the password nor the AUTH PLAIN form of it is ever kept.
        const QString seen = o.lasterror + o.transcript.join(QLatin1Char('\n'));
        // AUTH PLAIN joins an empty authorisation name, the user name and the password with NUL
        // bytes before base64. The NULs are built as one-byte arrays because a C string would end
        // at them.
        const QByteArray plainForm =
            QByteArray(1, '\0') + "mailer" + QByteArray(1, '\0') + c.password.toUtf8();
        EXPECT_FALSE(seen.contains(c.password));
        EXPECT_FALSE(seen.contains(QString::fromLatin1(plainForm.toBase64())));
        // Base64 codes bytes in groups of three, so without the leading NUL the text comes out
        // differently and needs its own check.
        EXPECT_FALSE(seen.contains(QString::fromLatin1(plainForm.mid(1).toBase64())));
        // Allows for the peer saving the message a little after DoSend returns.
        if (c.messagesSaved)
            peer.waitForMessages(c.messagesSaved, 5000);
        EXPECT_EQ(static_cast<int>(peer.messages().size()), c.messagesSaved);
    }
}

TEST(SmtpSender, ClosedPortFailsAtOnce)
{
    // A port just freed: nothing listens there any more.
    const int port = test::freeLocalPort();
    ASSERT_GT(port, 0);
    const SendOutcome o = sendTo(port, plainMessage());
    EXPECT_FALSE(o.delivered);
    EXPECT_TRUE(o.lasterror.startsWith(QLatin1String("smtpConnect: "))) << o.lasterror.toStdString();
    // The bound is below the 2000 ms timeout, so a refused connection may not be waited out.
    EXPECT_LT(o.elapsedMs, 1500);
}

TEST(SmtpSender, MessagesReadBackByPythonsParser)
{
    SmtpTestPeer peer;
    ASSERT_TRUE(peer.isRunning()) << peer.error().toStdString();
    QByteArray pdf("%PDF-1.4\n");
    // As 7 and 256 share no factor, each run of 256 steps yields every byte value, NUL, CR and LF
    // included, so damage to binary data would show in the hash.
    for (int i = 0; i < 5000; ++i)
        pdf.append(static_cast<char>(i * 7 % 256));
    // Hard to carry unchanged: letters outside ASCII, 192 characters in one line, an equals sign,
    // which quoted-printable uses as its escape, and a space at the end.
    const QString longLine =
        QStringLiteral("Łódź ") + QString(180, QLatin1Char('x')) + QStringLiteral(" = fin ");

    MailMessage first = plainMessage(QStringLiteral("Hélène Dupont <h@x.fr>"));
    first.subject = QStringLiteral("Relevé");
    first.bcc = QStringLiteral("copie@x.fr; archive@x.fr");
    // Upper-case tags are expected to go out as text/plain, while the lower-case ones of the
    // second message give text/html.
    first.text = QStringLiteral("<HTML>only capitals</HTML>\n") + longLine + QStringLiteral("\nŁódź");
    first.attachments.push_back({QStringLiteral("Releve 2023.pdf"), pdf});

    // The quotes keep the comma inside the display name; without them it would separate two
    // addresses.
    MailMessage second = plainMessage(QStringLiteral("\"Dupont, Jean\" <jean@x.fr>"));
    second.subject = QStringLiteral("Plain subject");
    second.replyTo = QStringLiteral("Service droits <droits@label.fr>");
    second.text = QStringLiteral("<html><body>Bonjour</body></html>");

    for (const MailMessage &m : {first, second}) {
        const SendOutcome o = sendTo(peer.port(), m);
        ASSERT_TRUE(o.delivered) << o.lasterror.toStdString();
    }
    ASSERT_TRUE(peer.waitForMessages(2));
    const auto messages = peer.messages();

    const QJsonObject a = messages.at(0);
    EXPECT_EQ(a[QStringLiteral("raw_subject")].toString(), QStringLiteral("=?UTF-8?B?UmVsZXbDqQ==?="));
    EXPECT_EQ(a[QStringLiteral("subject")].toString(), QStringLiteral("Relevé"));
    EXPECT_EQ(a[QStringLiteral("to")][QStringLiteral("name")].toString(), QStringLiteral("Hélène Dupont"));
    EXPECT_EQ(a[QStringLiteral("to")][QStringLiteral("address")].toString(), QStringLiteral("h@x.fr"));
    EXPECT_EQ(a[QStringLiteral("mail_from")].toString(), QStringLiteral("label@example.org"));
    const QJsonArray rcpt = a[QStringLiteral("rcpt_tos")].toArray();
    // The To address comes first, then the two of bcc in their order. Those two appear in the
    // envelope only, so no Bcc header may be found below.
    EXPECT_EQ(rcpt.toVariantList(), (QVariantList{QStringLiteral("h@x.fr"), QStringLiteral("copie@x.fr"),
                                                  QStringLiteral("archive@x.fr")}));
    const QStringList headers = a[QStringLiteral("header_names")].toVariant().toStringList();
    EXPECT_FALSE(headers.contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
    EXPECT_FALSE(headers.contains(QStringLiteral("Reply-To"), Qt::CaseInsensitive));
    EXPECT_TRUE(a[QStringLiteral("date")].toBool());
    EXPECT_TRUE(a[QStringLiteral("message_id")].toBool());
    EXPECT_EQ(a[QStringLiteral("body_type")].toString(), QStringLiteral("text/plain"));
    // Lines travel with CRLF ends; the text is otherwise what was queued.
    EXPECT_EQ(a[QStringLiteral("body")]
                  .toString()
                  .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                  .toStdString(),
              first.text.toStdString());
    const QJsonArray files = a[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0][QStringLiteral("filename")].toString(), QStringLiteral("Releve 2023.pdf"));
    EXPECT_EQ(files[0][QStringLiteral("sha256")].toString(),
              QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()));

    const QJsonObject b = messages.at(1);
    EXPECT_EQ(b[QStringLiteral("raw_subject")].toString(), QStringLiteral("Plain subject"));
    EXPECT_EQ(b[QStringLiteral("to")][QStringLiteral("name")].toString(), QStringLiteral("Dupont, Jean"));
    EXPECT_EQ(b[QStringLiteral("reply_to")][QStringLiteral("address")].toString(),
              QStringLiteral("droits@label.fr"));
    EXPECT_EQ(b[QStringLiteral("body_type")].toString(), QStringLiteral("text/html"));
    EXPECT_EQ(b[QStringLiteral("body_charset")].toString(), QStringLiteral("utf-8"));
}

TEST(SmtpSender, UnsafeAddressesAreRefusedBeforeConnecting)
{
    // In turn: a line break that would add a header, a space inside the address, an empty address
    // and one without an at sign.
    for (const char *to :
         {"Jean <jean@x.fr>\r\nBcc: all@x.fr", "Jean <je an@x.fr>", "Jean <>", "no-at-sign"}) {
        SCOPED_TRACE(to);
        // Port 1 is not meant to be reached: a failed connection would give an error starting with
        // smtpConnect, as in ClosedPortFailsAtOnce, so the address error shows that the check
        // comes first.
        const SendOutcome o = sendTo(1, plainMessage(QString::fromUtf8(to)));
        EXPECT_FALSE(o.delivered);
        EXPECT_TRUE(o.lasterror.startsWith(QLatin1String("Adresse invalide"))) << o.lasterror.toStdString();
    }
}
