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

void offerBlankDatabase(TDM &dm)
{
    QueryHelpers &h = dm.helpers();
    if (h.TableExists(QStringLiteral("castings")) || h.TableExists(QStringLiteral("baseprix")))
        return;
    if (userInteraction().ask(
            QStringLiteral("Votre base de données semble vide, voulez-vous importer une base vierge ?"),
            Buttons::YesNo) != Answer::Yes)
        return;

    const QString dir = dm.values().ProgramDir;
    const QString sqlFile =
        extractZipMember(dir + QStringLiteral("zelmodemo.zip"), QStringLiteral("backup.sql"), dir);
    const QString script = withoutOwnerChanges(setup::readScriptFile(sqlFile));

    std::unique_ptr<RestoreProgress> progress;
    if (dm.progress())
        progress = dm.progress()->openRestoreProgress(QStringLiteral("Import de la base vierge"));

    setup::SqlScriptRunner runner(dm.PgConnection1());
    if (progress)
        runner.setProgressHandler([&progress](int percent) { progress->setProgress(percent); });
    runner.setErrorHandler([](const db::DbError &e, const setup::ScriptStatement &statement) {
        userInteraction().showMessage(e.message() + QLatin1Char('\n') + statement.text, MessageKind::Error);
        return setup::SqlScriptRunner::ErrorAction::Continue;
    });
    runner.run(script);
}

} // namespace zelmo
