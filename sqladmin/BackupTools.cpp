/*
 * Prepares what is needed to run PostgreSQL's command-line tools for a backup or a restore: file
 * names, the path of a tool, its argument list and its environment variables. Nothing here starts
 * a process. The argument lists carry host, port, user and database but no password; the secrets
 * travel through PgToolEnvironment, which has to stay alive while the tool runs, since it owns the
 * temporary folder its variables may point to.
 */
#include "sqladmin/BackupTools.h"

#include "appcore/core/PathRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace zelmo::sqladmin
{

// For prefix "x", database "shop" and a start at 14:07:09 on 5 March 2024, the name put together
// is x_shop_20240305140709. A prefix of blanks only counts as empty. Two starts within the same
// second give the same name.
QString defaultBackupName(const QString &folder, const QString &prefix, const QString &database,
                          const QDateTime &start)
{
    const QString p = prefix.trimmed().isEmpty() ? kDefaultBackupPrefix : prefix;
    // Any user may change the prefix: cleaned as a file name, it can name
    // no other folder ("../x" and "/srv/x" become names inside `folder`),
    // and without leading dots the file is neither hidden nor "..".
    QString name = SanitizeFileName(p + QLatin1Char('_') + database + QLatin1Char('_') +
                                    start.toString(QStringLiteral("yyyyMMddhhmmss")));
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return QDir(folder).filePath(name);
}

QString resolveBackupName(const QString &name, const QString &startupFolder)
{
    if (QFileInfo(name).isAbsolute())
        return name;
    return QDir(startupFolder).filePath(name);
}

// Looks in the program's folder first, then in the folder of the server's major version, then in
// PATH; the result is empty when none has the tool.
QString findPgTool(const QString &tool, const QString &programFolder, int serverVersion)
{
    const QString inProgram = QDir(programFolder).filePath(tool);
    if (QFileInfo(inProgram).isExecutable())
        return inProgram;
    if (serverVersion > 0) {
        // The version is in libpq's integer form: 150004 / 10000 gives 15, hence
        // /usr/lib/postgresql/15/bin.
        const QString versioned =
            QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(serverVersion / 10000).arg(tool);
        if (QFileInfo(versioned).isExecutable())
            return versioned;
    }
    return QStandardPaths::findExecutable(tool);
}

PgToolEnvironment::PgToolEnvironment(const db::ConnectionSettings &settings)
{
    if (!settings.password.isEmpty())
        m_variables.insert(QStringLiteral("PGPASSWORD"), settings.password);
    // Without a client certificate the key, root certificate and mode are all left out, and
    // libpq's own defaults apply.
    if (!settings.sslCert.isEmpty()) {
        m_variables.insert(QStringLiteral("PGSSLCERT"), settings.sslCert);
        m_variables.insert(QStringLiteral("PGSSLKEY"), settings.sslKey);
        if (!settings.sslRootCert.isEmpty())
            m_variables.insert(QStringLiteral("PGSSLROOTCERT"), settings.sslRootCert);
        m_variables.insert(QStringLiteral("PGSSLMODE"),
                           settings.sslMode.isEmpty() ? QStringLiteral("verify-ca") : settings.sslMode);
    }
    if (!settings.sslPassword.isEmpty()) {
        // libpq takes a key's pass phrase from no environment variable: a
        // service file that only this user can read carries it.
        m_serviceDir = std::make_unique<QTemporaryDir>();
        if (!m_serviceDir->isValid())
            throw std::runtime_error("Impossible de créer un dossier temporaire privé");
        const QString path = m_serviceDir->filePath(QStringLiteral("pg_service.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("Impossible d'écrire le fichier de service temporaire");
        // Restricted before the pass phrase is written, so the content never sits in a file with
        // wider permissions.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write("[zelmo]\nsslpassword=");
        file.write(settings.sslPassword.toUtf8());
        file.write("\n");
        file.close();
        m_variables.insert(QStringLiteral("PGSERVICEFILE"), path);
        // Must equal the section name written in the file above, or libpq finds no such service.
        m_variables.insert(QStringLiteral("PGSERVICE"), QStringLiteral("zelmo"));
    }
}

PgToolEnvironment::~PgToolEnvironment() = default;

QStringList pgDumpArguments(const db::ConnectionSettings &settings, const QString &file)
{
    // "-F c" selects the custom format, the kind of archive pg_restore can read; each -T leaves
    // out the tables matching its pattern.
    QStringList args{QStringLiteral("-v"), QStringLiteral("-F"), QStringLiteral("c"), QStringLiteral("-f"),
                     file, QStringLiteral("-U"), settings.user, QStringLiteral("-T"), QStringLiteral("tmp*"),
                     QStringLiteral("-T"), QStringLiteral("debug"), QStringLiteral("-T"),
                     // debug's own key sequence, which the restore could not drop while
                     // the target's debug table still uses it.
                     QStringLiteral("debug_*_seq"), QStringLiteral("-Z9"), QStringLiteral("-h"),
                     settings.host};
    // Port 0 leaves libpq's own choice (PGPORT), as for the program's connection.
    if (settings.port > 0)
        args << QStringLiteral("-p") << QString::number(settings.port);
    args << settings.database;
    return args;
}

QStringList pgRestoreListArguments(const QString &file)
{
    return {QStringLiteral("--list"), file};
}

QStringList pgRestoreArguments(const db::ConnectionSettings &settings, const QString &file)
{
    // --if-exists is valid only together with --clean. The single transaction makes the restore
    // all or nothing: an error rolls back the drops too. With --no-owner the restored objects
    // belong to the connecting user.
    QStringList args{QStringLiteral("--clean"),
                     QStringLiteral("--if-exists"),
                     QStringLiteral("--single-transaction"),
                     QStringLiteral("--username"),
                     settings.user,
                     QStringLiteral("--no-owner"),
                     QStringLiteral("--host"),
                     settings.host};
    if (settings.port > 0)
        args << QStringLiteral("--port") << QString::number(settings.port);
    args << QStringLiteral("--dbname") << settings.database << file;
    return args;
}

} // namespace zelmo::sqladmin
