#pragma once

#include "appcore/db/ConnectionSettings.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace zelmo::sqladmin
{

// Prefix of the default backup name when the configuration holds none.
inline const QString kDefaultBackupPrefix = QStringLiteral("zelmo");

// "<folder>/<prefix>_<database>_yyyyMMddhhmmss", without extension; the
// name is cleaned as a file name, so that it always lands in `folder`.
QString defaultBackupName(const QString &folder, const QString &prefix, const QString &database,
                          const QDateTime &start);
// A relative name is taken from `startupFolder` (the program folder is
// read-only); an absolute one stays as given.
QString resolveBackupName(const QString &name, const QString &startupFolder);

// Where a PostgreSQL tool ("pg_dump", "pg_restore") is found: the program
// folder, then the binaries of the server's major version, then PATH.
// Empty when none holds it.
QString findPgTool(const QString &tool, const QString &programFolder, int serverVersion);

// The environment a PostgreSQL tool needs to reach the database as the
// program does: the password only in PGPASSWORD, the TLS files with
// PGSSLROOTCERT and verify-ca, and a key's pass phrase through a private
// service file (mode 0600) that is removed when this object goes away.
// Nothing of it is put on the command line or logged.
class PgToolEnvironment
{
public:
    explicit PgToolEnvironment(const db::ConnectionSettings &settings);
    ~PgToolEnvironment();
    PgToolEnvironment(const PgToolEnvironment &) = delete;
    PgToolEnvironment &operator=(const PgToolEnvironment &) = delete;

    const QHash<QString, QString> &variables() const { return m_variables; }

private:
    QHash<QString, QString> m_variables;
    std::unique_ptr<QTemporaryDir> m_serviceDir;
};

// The command lines, one argument each (no shell, no quotes): "tmp*" goes to
// pg_dump as it stands.
QStringList pgDumpArguments(const db::ConnectionSettings &settings, const QString &file);
QStringList pgRestoreListArguments(const QString &file);
QStringList pgRestoreArguments(const db::ConnectionSettings &settings, const QString &file);

} // namespace zelmo::sqladmin
