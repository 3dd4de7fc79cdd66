/*
 * Looks for the program's tables in its schema and, when there are none, asks the user whether to
 * import a blank database. On Yes the script is extracted from the archive, stripped of its owner
 * changes and run on the main connection, with optional progress display. Extraction and reading
 * come first, so an unreadable archive throws before any statement is sent.
 */
#include "appcore/startup/BlankDatabase.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/setup/SqlScriptRunner.h"
#include "appcore/startup/BlankDatabaseArchive.h"
#include "appcore/startup/StartupProgress.h"
#include "appcore/startup/TDM.h"

#include <memory>

namespace zelmo
{

// One of the listed tables is enough for true. Relation kinds 'r' and 'p' are ordinary and
// partitioned tables, so a view of the same name does not count.
bool programTablesExist(TDM &dm)
{
    // information_schema only lists the tables the current role has rights
    // on; the catalogue lists them all.
    const Variant found = dm.PgConnection1().selectValue(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c "
                       "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = :schema AND c.relkind IN ('r', 'p') "
                       "AND c.relname IN ('castings', 'baseprix', 'config', 'titres', 'supports', "
                       "'contrats', 'ventes', 'artists', 'beneficiaires'))"),
        {{QStringLiteral("schema"), Variant(dm.values().DbSchema)}});
    return found.toBool();
}

void offerBlankDatabase(TDM &dm)
{
    if (programTablesExist(dm))
        return;
    if (dm.interaction().ask(
            QStringLiteral("Votre base de données semble vide, voulez-vous importer une base vierge ?"),
            Buttons::YesNo) != Answer::Yes)
        return;

    // File names are appended directly, so ProgramDir must end with a separator. The script is
    // also extracted there.
    const QString dir = dm.values().ProgramDir;
    const QString sqlFile =
        extractZipMember(dir + QStringLiteral("zelmodemo.zip"), QStringLiteral("backup.sql"), dir);
    const QString script = withoutOwnerChanges(setup::readScriptFile(sqlFile));

    std::unique_ptr<RestoreProgress> progress;
    if (dm.progress())
        progress = dm.progress()->openRestoreProgress(QStringLiteral("Import de la base vierge"));

    // Declared after the progress object, which its handler holds by reference, so the runner is
    // destroyed first.
    setup::SqlScriptRunner runner(dm.PgConnection1());
    if (progress)
        runner.setProgressHandler([&progress](int percent) { progress->setProgress(percent); });
    runner.setErrorHandler([&dm](const db::DbError &e, const setup::ScriptStatement &statement) {
        dm.interaction().showMessage(e.message() + QLatin1Char('\n') + statement.text, MessageKind::Error);
        return setup::SqlScriptRunner::ErrorAction::Continue;
    });
    runner.run(script);
}

} // namespace zelmo
