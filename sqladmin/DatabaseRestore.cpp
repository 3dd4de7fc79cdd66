/*
 * Loads a backup file into the data module's database and reports how it went. After a check and a
 * question, run() closes the global tables, sends the file down one of two routes by its suffix,
 * and reopens the tables whether the route returns or throws. The archive route leaves the work to
 * pg_restore and answers yes or no; the zip route replays an SQL script and also hands back a
 * count of failed statements. From the two results run() picks the final status, the notice and
 * its return value.
 */
#include "sqladmin/DatabaseRestore.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/services/RunAndWait.h"
#include "appcore/setup/SqlScriptRunner.h"
#include "appcore/setup/SqlScriptSplitter.h"
#include "appcore/startup/BlankDatabaseArchive.h"
#include "appcore/startup/TDM.h"
#include "appcore/translation/ResourceStrings.h"
#include "sqladmin/BackupArchive.h"
#include "sqladmin/BackupTools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

const QString kRestoreTitle = QStringLiteral("Restauration");
const QString kRestoreFailed = QStringLiteral("Échec de la restauration");

QString restoreErrorsText(int failed)
{
    return QStringLiteral("Restauration terminée avec %1 erreur(s)").arg(failed);
}

// Leading comments of a statement, so the test sees its first word.
QString withoutLeadingComments(const QString &statement)
{
    // Anchored at the start and able to match nothing, so a statement without comments comes back
    // with just its leading blanks removed. The dot has to match line ends for block comments over
    // several lines. "-- Owner\nALTER TABLE t" gives "ALTER TABLE t".
    static const QRegularExpression comments(QStringLiteral(R"(^(\s*(--[^\n]*(\n|$)|/\*.*?\*/))*\s*)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    return statement.mid(comments.match(statement).capturedLength());
}

} // namespace

QString withoutOwnerStatements(const QString &script)
{
    // Matches when the statement begins with ALTER and ends with the role name, quoted or not.
    // "ALTER TABLE t OWNER TO bob" matches, "ALTER TABLE t ADD c int" does not.
    static const QRegularExpression ownerChange(
        QStringLiteral(R"(^ALTER\s.*\sOWNER\s+TO\s+("[^"]*"|\S+)\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    for (const setup::ScriptStatement &s : setup::splitSqlScript(script)) {
        // The comments are removed only for the test; a kept statement goes out with its comments.
        if (ownerChange.match(withoutLeadingComments(s.text).trimmed()).hasMatch())
            continue;
        out += s.text;
        out += QStringLiteral(";\n");
    }
    return out;
}

DatabaseRestore::DatabaseRestore(TDM &dm) : m_dm(dm)
{
}

void DatabaseRestore::status(const QString &text)
{
    // Calling an empty std::function throws, so a restore without a status handler needs this
    // test.
    if (m_status)
        m_status(text);
}

bool DatabaseRestore::run(const QString &file)
{
    // Checked before the question, so nobody is asked to confirm a restore that cannot start.
    if (file.trimmed().isEmpty() || !QFileInfo(file).isFile()) {
        m_dm.interaction().showMessage(QStringLiteral("Fichier introuvable : ") + file, MessageKind::Error);
        return false;
    }
    const QString question =
        resourceString(QStringLiteral("Restore"), QStringLiteral("Ask_SureYouWantToRestoreDB"));
    if (m_dm.interaction().ask(question, Buttons::YesCancel, QStringLiteral("Restaurer une sauvegarde")) !=
        Answer::Yes)
        return false;

    // The suffix is what follows the last dot, so "base.old.backup" is an archive.
    const bool isArchive = QFileInfo(file).suffix() == QLatin1String("backup");
    m_dm.CloseGlobalTables();
    bool done = false;
    int failed = 0;
    // From here each way out must pass through OpenGlobalTables(), or the program would go on with
    // its global tables closed. The exception itself is passed on to the caller.
    try {
        done = isArchive ? restoreArchive(file) : replayZip(file, failed);
    } catch (...) {
        m_dm.OpenGlobalTables();
        status(kRestoreFailed);
        throw;
    }
    m_dm.OpenGlobalTables();
    // Comes only from restoreArchive(), since replayZip() either returns true or throws.
    if (!done) {
        // A refused file: the window no longer shows the end of an earlier restore.
        status(kRestoreFailed);
        return false;
    }
    // A replay that reached its end with failures still counts as unsuccessful: failed = 3 shows
    // "Terminé avec 3 erreur(s)" and returns false.
    if (failed > 0) {
        status(QStringLiteral("Terminé avec %1 erreur(s)").arg(failed));
        m_dm.interaction().toast(kRestoreTitle, restoreErrorsText(failed));
        return false;
    }
    status(QStringLiteral("Terminé"));
    m_dm.interaction().toast(kRestoreTitle, QStringLiteral("Restauration effectuée"));
    return true;
}

bool DatabaseRestore::restoreArchive(const QString &file)
{
    db::Connection &connection = m_dm.PgConnection1();
    // A path given through setPgRestorePath() wins even when empty, which then takes the branch
    // for a missing tool.
    const QString tool = m_pgRestoreSet ? m_pgRestore
                                        : findPgTool(QStringLiteral("pg_restore"), m_dm.values().ProgramDir,
                                                     connection.serverVersion());
    if (tool.isEmpty()) {
        status(
            QStringLiteral("La sauvegarde ne peut pas être restaurée avec les outils disponibles (pg_restore "
                           "absent)"));
        m_dm.interaction().showMessage(
            QStringLiteral(
                "La sauvegarde ne peut pas être restaurée avec les outils disponibles (pg_restore absent)"),
            MessageKind::Error);
        return false;
    }
    const QString programDir = m_dm.values().ProgramDir;
    // Made absolute so that the tool finds the file whatever directory it runs in.
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // Reading the table of contents first refuses a damaged file before the
    // database is touched.
    int code = RunAndWait(m_dm.interaction(), tool, programDir, pgRestoreListArguments(absolute));
    if (code == kRunAndWaitFailed)
        return false;
    if (code != 0) {
        m_dm.interaction().showMessage(
            QStringLiteral("Le fichier n'est pas une sauvegarde lisible : ") + file, MessageKind::Error);
        return false;
    }
    status(QStringLiteral("Restauration des données"));
    const db::ConnectionSettings settings = connection.settings();
    // Listing needs only the file; this second run is the one that gets the connection settings
    // and the environment built from them.
    PgToolEnvironment environment(settings);
    code = RunAndWait(m_dm.interaction(), tool, programDir, pgRestoreArguments(settings, absolute),
                      environment.variables());
    if (code == kRunAndWaitFailed)
        return false;
    // The message holds only because pg_restore works in one transaction; without that, a failure
    // could leave part of the data behind.
    if (code != 0) {
        m_dm.interaction().showMessage(
            QStringLiteral("La restauration a échoué (résultat = %1) : la base n'a pas été modifiée")
                .arg(code),
            MessageKind::Error);
        return false;
    }
    return true;
}

bool DatabaseRestore::replayZip(const QString &file, int &failed)
{
    status(QStringLiteral("Extraction de la sauvegarde..."));
    // Extracted into a private folder of its own: a "backup.sql" left
    // anywhere by an earlier run is never replayed instead.
    QTemporaryDir work;
    // QTemporaryDir reports a failed creation only through isValid(). The folder and the extracted
    // script are deleted when `work` goes out of scope.
    if (!work.isValid())
        throw std::runtime_error("Impossible de créer un dossier temporaire privé");
    const QString script = extractZipMember(file, kZippedBackupEntry, work.path());
    status(kRestoreTitle);
    const QString text = withoutOwnerStatements(setup::readScriptFile(script));

    setup::SqlScriptRunner runner(m_dm.PgConnection1());
    runner.setProgressHandler([this](int percent) {
        if (m_progress)
            m_progress(percent);
    });
    // Each failure is passed on as a line and the replay continues with the next statement; the
    // total comes back in the result.
    runner.setErrorHandler([this](const db::DbError &error, const setup::ScriptStatement &) {
        if (m_errorLine)
            m_errorLine(error.message());
        return setup::SqlScriptRunner::ErrorAction::Continue;
    });
    const setup::ScriptRunResult result = runner.run(text);
    failed = result.failed;
    if (result.failed > 0 && m_errorLine)
        m_errorLine(restoreErrorsText(result.failed));
    // True means only that the replay reached its end; run() judges success by `failed`.
    return true;
}

} // namespace zelmo::sqladmin
