#pragma once

#include <QString>
#include <QStringList>

namespace zelmo::db
{

// Where and how to connect. Copied as a whole to open a private connection
// with the main one's settings (worker tasks), so it holds everything needed.
struct ConnectionSettings {
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString database;
    QString user;
    QString password; // never logged nor shown
    QString applicationName;
    // Schemas put in the session's search path after every connect, in
    // order (e.g. {"public", "main"}); empty leaves the server's default.
    QStringList searchPath;

    // TLS. `sslMode` is libpq's sslmode ("disable", "prefer", "require",
    // "verify-ca", "verify-full"); empty lets libpq choose.
    QString sslMode;
    QString sslRootCert; // CA certificate file
    QString sslCert;     // client certificate file
    QString sslKey;      // client private key file
    QString sslPassword; // pass phrase of the key; never logged nor shown

    int connectTimeoutSeconds = 15;

    // "user@host:port/database" for messages and logs; no secret in it.
    QString describe() const;

    // For the command-line tools: host, port, database, user and password
    // left to libpq's environment (PGHOST, PGPORT, ...), the program's search
    // path "public, main".
    static ConnectionSettings fromLibpqEnvironment(const QString &applicationName);
};

} // namespace zelmo::db
