/*
 * Runs a Python SMTP server as a child process and exchanges files with it through a temporary
 * folder. The constructor picks a certificate, starts the script and reads its standard output for
 * the port, so the object ends up either with a port or with an error text. The waiting methods
 * poll the folder that the script was given as --out, and release() creates a file there. The
 * certificates are shared by the peers of one process.
 */
#include "tests/support/SmtpTestPeer.h"

#include "tests/support/SchemaSetup.h"
#include "tests/support/TestCertificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <mutex>

namespace zelmo::test
{

namespace
{

// The folders are declared before the authorities whose files they hold, so they are destroyed
// after them. An empty `error` means that both server certificates were issued.
struct PeerCertificates {
    QTemporaryDir trustedDir;
    QTemporaryDir untrustedDir;
    std::unique_ptr<TestCertificateAuthority> trusted;
    std::unique_ptr<TestCertificateAuthority> untrusted;
    QString error;
};

// Made once per test process: openssl takes a moment.
PeerCertificates &certificates()
{
    static PeerCertificates certs;
    static std::once_flag once;
    std::call_once(once, [] {
        // Both certificates carry the address and the host name, so a client that connects to
        // either finds a match and only the issuer tells the two apart.
        const QStringList names = {QStringLiteral("IP:127.0.0.1"), QStringLiteral("DNS:localhost")};
        certs.trusted = std::make_unique<TestCertificateAuthority>(certs.trustedDir.path());
        certs.untrusted =
            std::make_unique<TestCertificateAuthority>(certs.untrustedDir.path(), QStringLiteral("other-ca"));
        // issue() also returns false when the authority itself could not be made, so this test
        // covers both steps.
        if (!certs.trusted->issue(QStringLiteral("smtp"), QStringLiteral("127.0.0.1"), QString(), names))
            certs.error = certs.trusted->error();
        else if (!certs.untrusted->issue(QStringLiteral("smtp"), QStringLiteral("127.0.0.1"), QString(),
                                         names))
            certs.error = certs.untrusted->error();
    });
    return certs;
}

} // namespace

SmtpTestPeer::SmtpTestPeer() : SmtpTestPeer(Options{})
{
}

SmtpTestPeer::SmtpTestPeer(const Options &options)
{
    PeerCertificates &certs = certificates();
    // Returning here leaves m_process null and the port 0, so isRunning() is false and the
    // destructor has nothing to stop.
    if (!certs.error.isEmpty()) {
        m_error = certs.error;
        return;
    }
    const TestCertificateAuthority &ca = options.untrustedCertificate ? *certs.untrusted : *certs.trusted;
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(python,
                     {QDir::cleanPath(resourcePath(QStringLiteral("../tests/support/smtp_peer.py"))),
                      QStringLiteral("--mode"), options.mode, QStringLiteral("--out"), m_out.path(),
                      QStringLiteral("--cert"), ca.certFile(QStringLiteral("smtp")), QStringLiteral("--key"),
                      ca.keyFile(QStringLiteral("smtp")), QStringLiteral("--user"), options.user,
                      QStringLiteral("--password"), options.password, QStringLiteral("--refuse"),
                      options.refuse, QStringLiteral("--delay"), QString::number(options.delay),
                      QStringLiteral("--hold"), options.hold});
    QDeadlineTimer deadline(20000);
    QByteArray line;
    // Output may arrive in pieces, so it is gathered until a full line is there. A 200 ms wait
    // that brings nothing is repeated while the process lives; a process that has ended stops the
    // loop before the 20 seconds are up.
    while (!deadline.hasExpired() && !line.contains('\n')) {
        if (!m_process->waitForReadyRead(200) && m_process->state() != QProcess::Running)
            break;
        line += m_process->readAllStandardOutput();
    }
    // For "READY 40123\n", mid(6) leaves "40123\n", trimmed() drops the line end and the port
    // becomes 40123.
    if (line.startsWith("READY "))
        m_port = line.mid(6).trimmed().toInt();
    else
        m_error = QStringLiteral("SMTP peer did not start (python3-aiosmtpd installed?): ") +
                  QString::fromLocal8Bit(m_process->readAllStandardError());
}

SmtpTestPeer::~SmtpTestPeer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString SmtpTestPeer::trustedCaFile()
{
    return certificates().trusted->caFile();
}

std::vector<QJsonObject> SmtpTestPeer::messages() const
{
    std::vector<QJsonObject> out;
    const QDir dir(m_out.path());
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.push_back(QJsonDocument::fromJson(f.readAll()).object());
    }
    return out;
}

bool SmtpTestPeer::waitForMessages(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The count covers the peer's whole life, not the time since this call: after two messages,
    // wait for the next one with 3.
    while (static_cast<int>(messages().size()) < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString SmtpTestPeer::waitForHeld(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QFile held(QDir(m_out.path()).filePath(QStringLiteral("held")));
    while (!held.exists()) {
        if (deadline.hasExpired())
            return QString();
        QThread::msleep(20);
    }
    return held.open(QIODevice::ReadOnly) ? QString::fromUtf8(held.readAll()) : QString();
}

void SmtpTestPeer::release() const
{
    QFile f(QDir(m_out.path()).filePath(QStringLiteral("release")));
    // Opening for writing already creates the file; it stays empty and is closed by the destructor
    // of `f`.
    f.open(QIODevice::WriteOnly);
}

} // namespace zelmo::test
