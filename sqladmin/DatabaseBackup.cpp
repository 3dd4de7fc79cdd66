#include "sqladmin/DatabaseBackup.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/services/RunAndWait.h"
#include "appcore/startup/TDM.h"
#include "sqladmin/BackupArchive.h"
#include "sqladmin/BackupTools.h"
#include "sqladmin/SqlDumper.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

const QString kDone = QStringLiteral("Sauvegarde effectuée");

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
    userInteraction().toast(kDone, name);
    if (written)
        *written = name;
    return true;
}

bool DatabaseBackup::runPgDump(const QString &tool, const QString &file)
{
    const db::ConnectionSettings &settings = m_dm.PgConnection1().settings();
    PgToolEnvironment environment(settings);
    const int code =
        RunAndWait(tool, m_dm.values().ProgramDir, pgDumpArguments(settings, file), environment.variables());
    if (code == kRunAndWaitFailed)
        return false; // RunAndWait has said it could not start the tool
    if (code != 0) {
        userInteraction().showMessage(
            QStringLiteral("Il semble qu'une erreur se soit produite pendant la sauvegarde : résultat = %1")
                .arg(code),
            MessageKind::Error);
        return false;
    }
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
    writeSingleEntryZip(file, kZippedBackupEntry, script);
}

} // namespace zelmo::sqladmin
