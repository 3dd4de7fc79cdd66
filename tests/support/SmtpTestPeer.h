#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace zelmo::test
{

// A real SMTP server for one test: tests/support/smtp_peer.py (Debian's
// python3-aiosmtpd) on a free port of 127.0.0.1, with a certificate for
// 127.0.0.1 from a test authority. Each message it accepts is read back by
// Python's email parser (see the script for the members of facts()).
class SmtpTestPeer
{
public:
    struct Options {
        // accept, implicit, nostarttls, silent, slow, drop, hangup
        QString mode = QStringLiteral("accept");
        QString user = QStringLiteral("mailer");
        QString password = QStringLiteral("secret");
        // Recipients whose address contains this text are refused with 550.
        QString refuse;
        double delay = 1.5; // seconds before each reply in "slow" mode
        // The certificate comes from an authority the client does not trust.
        bool untrustedCertificate = false;
        // The first message whose subject contains this text is held after its DATA,
        // before the peer accepts it, until the client's link closes (the
        // message is then dropped) or release() is called.
        QString hold;
    };

    SmtpTestPeer();
    explicit SmtpTestPeer(const Options &options);
    ~SmtpTestPeer();
    SmtpTestPeer(const SmtpTestPeer &) = delete;
    SmtpTestPeer &operator=(const SmtpTestPeer &) = delete;

    bool isRunning() const { return m_port > 0; }
    const QString &error() const { return m_error; }
    int port() const { return m_port; }
    // The authority a client must trust to accept the peer (even when the
    // peer shows an untrusted certificate).
    static QString trustedCaFile();

    // Facts of the accepted messages, in the order received.
    std::vector<QJsonObject> messages() const;
    // Waits until at least `count` messages arrived; false on time-out.
    bool waitForMessages(int count, int timeoutMs = 10000) const;
    // Waits until a message is held (Options::hold); its subject, empty on
    // time-out.
    QString waitForHeld(int timeoutMs = 10000) const;
    // Accepts the held message.
    void release() const;

private:
    QTemporaryDir m_out;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

} // namespace zelmo::test
