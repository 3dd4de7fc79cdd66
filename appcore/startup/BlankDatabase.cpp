#include "appcore/startup/BlankDatabase.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/startup/BlankDatabaseArchive.h"
#include "appcore/startup/SqlStatementSplitter.h"
#include "appcore/startup/StartupProgress.h"
#include "appcore/startup/TDM.h"

#include <QFile>

#include <memory>
#include <stdexcept>

namespace zelmo
{

namespace
{

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toUtf8().toStdString());
}

} // namespace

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
    QFile f(sqlFile);
    if (!f.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("Impossible de lire %1 : %2").arg(sqlFile, f.errorString()));
    const QString script = withoutOwnerChanges(QString::fromUtf8(f.readAll()));

    std::unique_ptr<RestoreProgress> progress;
    if (dm.progress())
        progress = dm.progress()->openRestoreProgress(QStringLiteral("Import de la base vierge"));

    const QStringList statements = splitSqlStatements(script);
    const qsizetype total = statements.size();
    int lastPercent = -1;
    for (qsizetype i = 0; i < total; ++i) {
        try {
            dm.PgConnection1().exec(statements.at(i));
        } catch (const db::DbError &e) {
            userInteraction().showMessage(e.message() + QLatin1Char('\n') + statements.at(i),
                                          MessageKind::Error);
        }
        const int percent = int((i + 1) * 100 / total);
        if (progress && percent != lastPercent)
            progress->setProgress(percent);
        lastPercent = percent;
    }
}

} // namespace zelmo
