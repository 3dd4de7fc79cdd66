/*
 * Sets up a private PostgreSQL cluster in a temporary folder, reachable over TCP only by TLS with
 * a client certificate. The constructor reads the folder of the binaries and the account to use
 * from the environment, then setUp() makes the certificates, creates the cluster, replaces its
 * access rules and starts it. Each step builds on the one before, and the first failure leaves
 * isRunning() false. The destructor stops the server while the folder still exists.
 */
#include "tests/support/TlsTestServer.h"

#include "tests/support/LocalPort.h"
#include "tests/support/TestCertificates.h"

#include <QFile>
#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmo::test
{

TlsTestServer::TlsTestServer()
    : m_binDir(qEnvironmentVariable("ZELMO_PG_BINDIR")), m_runAs(qEnvironmentVariable("ZELMO_PG_RUNAS"))
{
    m_running = setUp();
}

TlsTestServer::~TlsTestServer()
{
    // An immediate stop skips the orderly shutdown, which costs nothing here because the data is
    // thrown away with the folder.
    if (m_running)
        run(m_binDir + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("stop")},
            true);
}

bool TlsTestServer::run(const QString &program, const QStringList &args, bool asServerOwner)
{
    QProcess p;
    // PostgreSQL refuses to run as root, so a root test process needs another account for its
    // programs. The "--" ends runuser's own options, so that arguments such as -D reach the
    // program.
    if (asServerOwner && !m_runAs.isEmpty())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), m_runAs, QStringLiteral("--"), program} + args);
    else
        p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

bool TlsTestServer::setUp()
{
    if (m_binDir.isEmpty()) {
        m_error = QStringLiteral("ZELMO_PG_BINDIR not set");
        return false;
    }
    if (!m_dir.isValid())
        return false;
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    auto file = [&](const char *name) { return m_dir.filePath(QString::fromLatin1(name)); };
    TestCertificateAuthority ca(m_dir.path());
    // The server key gets no pass phrase, so the server can load it unattended. The client's
    // common name is "postgres" because `cert` authentication compares it with the database user
    // name.
    if (!ca.issue(QStringLiteral("server"), QStringLiteral("127.0.0.1")) ||
        !ca.issue(QStringLiteral("client"), QStringLiteral("postgres"), keyPassPhrase())) {
        m_error = ca.error();
        return false;
    }

    // The server reads its key and data folder as the cluster's owner.
    const QString data = file("data");
    ::mkdir(QFile::encodeName(data).constData(), 0700);
    ::chmod(QFile::encodeName(file("server.key")).constData(), 0600);
    ::chmod(QFile::encodeName(file("client.key")).constData(), 0600);
    // The server insists on owning its data folder, and it must be able to read a key that only
    // its owner may open.
    if (!m_runAs.isEmpty()) {
        if (const passwd *pw = ::getpwnam(m_runAs.toLocal8Bit().constData())) {
            for (const QString &path : {data, file("server.key")})
                if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
                    return false;
        }
    }
    if (!run(m_binDir + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
              QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C.UTF-8")},
             true))
        return false;
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // These lines replace the rules that initdb wrote. A TCP connection without TLS matches
    // neither line and is refused, while the Unix socket stays open without a password.
    hba.write("local all all trust\nhostssl all all 127.0.0.1/32 cert\n");
    hba.close();

    // The port is set before the start is known to succeed, so isRunning() must be checked before
    // port() is used.
    m_port = freeLocalPort();
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c ssl=on "
                                           "-c ssl_cert_file=%3 -c ssl_key_file=%4 -c ssl_ca_file=%5")
                                .arg(m_port)
                                .arg(data, file("server.crt"), file("server.key"), file("rootca.crt"));
    // -w makes pg_ctl return only once the server accepts connections or 60 seconds have passed,
    // which stays within the 120 seconds that run() allows.
    return run(m_binDir + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), data, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                QStringLiteral("-l"), data + QStringLiteral("/server.log"), QStringLiteral("-o"), options,
                QStringLiteral("start")},
               true);
}

} // namespace zelmo::test
