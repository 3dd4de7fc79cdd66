#include "sqladmin/DatabaseBackup.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/services/RunAndWait.h"
#include "appcore/startup/TDM.h"
#include "sqladmin/BackupArchive.h"
#include "sqladmin/BackupTools.h"
#include "sqladmin/SqlDumper.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

const QString kDone = QStringLiteral("Sauvegarde effectuée");

// The backup is written under a temporary name beside its final one,
// readable by its owner only (it holds the whole database), and takes the
// final name only once complete: a full disk or a failed tool never leaves a
// cut file that looks like a backup. The temporary file goes away with this
// object unless it was published.
class PendingBackup
{
public:
    explicit PendingBackup(const QString &finalName)
        : m_finalName(finalName), m_file(finalName + QStringLiteral(".XXXXXX.part"))
    {
        // QTemporaryFile creates its file with owner-only permissions.
        if (!m_file.open())
            throw std::runtime_error(QStringLiteral("Impossible de créer le fichier %1 : %2")
                                         .arg(finalName, m_file.errorString())
                                         .toStdString());
        m_file.close();
    }
    QString path() const { return m_file.fileName(); }
    // Replaces a file of the final name at once (a nightly backup of the
    // same name).
    void publish()
    {
        if (std::rename(QFile::encodeName(path()).constData(), QFile::encodeName(m_finalName).constData()) !=
            0)
            throw std::runtime_error(
                QStringLiteral("Impossible de renommer %1 en %2 : %3")
                    .arg(path(), m_finalName, QString::fromLocal8Bit(std::strerror(errno)))
                    .toStdString());
        m_file.setAutoRemove(false);
    }

private:
    QString m_finalName;
    QTemporaryFile m_file;
};

// What pg_dump said went wrong: its error lines, else its last line (its
// verbose progress goes to the same output).
QString pgDumpReason(const QString &errorOutput)
{
    const QStringList lines = errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList errors;
    for (const QString &line : lines)
        if (line.contains(QLatin1String("error:")) || line.contains(QLatin1String("fatal:")))
            errors << line.trimmed();
    if (errors.isEmpty() && !lines.isEmpty())
        errors << lines.last().trimmed();
    return errors.join(QLatin1Char('\n'));
}

} // namespace

DatabaseBackup::DatabaseBackup(TDM &dm) : m_dm(dm), m_clock([] { return QDateTime::currentDateTime(); })
{
}

void DatabaseBackup::status(const QString &text)
{
    if (m_status)
        m_status(text);
}

bool DatabaseBackup::run(const QString &fileName, QString *written)
{
    const StartupValues &v = m_dm.values();
    db::Connection &connection = m_dm.PgConnection1();
    QString name;
    if (fileName.isEmpty()) {
        m_dm.globalTables().refreshConfig();
        name = defaultBackupName(v.WorkingDir,
                                 m_dm.globalTables().config(QStringLiteral("prefixbackup")).toString(),
                                 connection.settings().database, m_clock());
    } else {
        name = resolveBackupName(fileName, v.WorkingDir);
    }
    status(QStringLiteral("Sauvegarde en cours..."));

    const QString tool =
        m_pgDumpSet ? m_pgDump
                    : findPgTool(QStringLiteral("pg_dump"), v.ProgramDir, connection.serverVersion());
    if (!tool.isEmpty()) {
        name += QStringLiteral(".backup");
        if (!runPgDump(tool, name))
            return false;
    } else {
        name += QStringLiteral(".zip");
        runScriptDump(name);
    }
    status(kDone);
    m_dm.interaction().toast(kDone, name);
    if (written)
        *written = name;
    return true;
}

bool DatabaseBackup::runPgDump(const QString &tool, const QString &file)
{
    const db::ConnectionSettings &settings = m_dm.PgConnection1().settings();
    PgToolEnvironment environment(settings);
    PendingBackup pending(file);
    QString errorOutput;
    const int code =
        RunAndWait(m_dm.interaction(), tool, m_dm.values().ProgramDir,
                   pgDumpArguments(settings, pending.path()), environment.variables(), &errorOutput);
    if (code == kRunAndWaitFailed)
        return false; // RunAndWait has said it could not start the tool
    if (code != 0) {
        QString message =
            QStringLiteral("Il semble qu'une erreur se soit produite pendant la sauvegarde : résultat = %1")
                .arg(code);
        const QString reason = pgDumpReason(errorOutput);
        if (!reason.isEmpty())
            message += QLatin1Char('\n') + reason;
        m_dm.interaction().showMessage(message, MessageKind::Error);
        return false;
    }
    pending.publish();
    return true;
}

void DatabaseBackup::runScriptDump(const QString &file)
{
    // The script goes to a private folder and is removed once zipped: it
    // holds the whole database in the clear.
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("Impossible de créer un dossier temporaire privé");
    const QString script = work.filePath(kZippedBackupEntry);
    SqlDumper dumper(m_dm.PgConnection1());
    dumper.setProgress([this](const QString &object, int percent) {
        if (m_progress)
            m_progress(object, percent);
    });
    try {
        dumper.dumpToFile(script);
    } catch (...) {
        if (m_progress)
            m_progress(QString(), -1);
        throw;
    }
    if (m_progress)
        m_progress(QString(), -1);
    status(QStringLiteral("Compression..."));
    // libzip keeps the mode of the file it replaces: the archive stays
    // owner-only too.
    PendingBackup pending(file);
    writeSingleEntryZip(pending.path(), kZippedBackupEntry, script);
    pending.publish();
}

} // namespace zelmo::sqladmin
