#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zelmo::test
{

// A private PostgreSQL cluster that only accepts TLS connections with a
// client certificate (pg_hba "hostssl ... cert"), with its own CA, server
// certificate and a client certificate for user "postgres" whose key is
// encrypted with `keyPassPhrase`. Started from the binaries of the test
// server (scripts/with-test-pg.sh); stopped and removed on destruction.
class TlsTestServer
{
public:
    TlsTestServer();
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer &) = delete;
    TlsTestServer &operator=(const TlsTestServer &) = delete;

    // False (with the reason in error()) when it could not be set up.
    bool isRunning() const { return m_running; }
    const QString &error() const { return m_error; }

    int port() const { return m_port; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("rootca.crt")); }
    QString clientCertFile() const { return m_dir.filePath(QStringLiteral("client.crt")); }
    QString clientKeyFile() const { return m_dir.filePath(QStringLiteral("client.key")); }
    static QString keyPassPhrase() { return QStringLiteral("correct horse"); }

private:
    bool run(const QString &program, const QStringList &args, bool asServerOwner = false);
    bool setUp();

    QTemporaryDir m_dir;
    QString m_binDir;
    QString m_runAs;
    int m_port = 0;
    bool m_running = false;
    QString m_error;
};

} // namespace zelmo::test
