#include "appcore/startup/BlankDatabase.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/startup/SqlStatementSplitter.h"
#include "appcore/startup/StartupProgress.h"
#include "appcore/startup/TDM.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace zelmo {

namespace {

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toUtf8().toStdString());
}

} // namespace

QString withoutOwnerChanges(const QString &script)
{
    static const QRegularExpression ownerLine(QStringLiteral("^Alter .* owner to .*$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::MultilineOption);
    QString out = script;
    out.replace(ownerLine, QString());
    return out;
}

QString extractZipMember(const QString &archive, const QString &member, const QString &targetDir)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!za)
        throw failure(QStringLiteral("Impossible d'ouvrir l'archive %1").arg(archive));
    std::unique_ptr<zip_t, decltype(&zip_discard)> zipGuard(za, &zip_discard);
    zip_file_t *zf = zip_fopen(za, member.toUtf8().constData(), 0);
    if (!zf)
        throw failure(QStringLiteral("%1 absent de l'archive %2").arg(member, archive));
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> fileGuard(zf, &zip_fclose);

    const QString target = QDir(targetDir).filePath(member);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw failure(QStringLiteral("Impossible d'écrire %1 : %2").arg(target, out.errorString()));
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_fread(zf, buffer, sizeof buffer)) > 0) {
        if (out.write(buffer, n) != n)
            throw failure(QStringLiteral("Impossible d'écrire %1 : %2").arg(target, out.errorString()));
    }
    if (n < 0)
        throw failure(QStringLiteral("Archive %1 illisible").arg(archive));
    return target;
}

void offerBlankDatabase(TDM &dm)
{
    QueryHelpers &h = dm.helpers();
    if (h.TableExists(QStringLiteral("castings")) || h.TableExists(QStringLiteral("baseprix")))
        return;
    if (userInteraction().ask(QStringLiteral("Votre base de données semble vide, voulez-vous importer une base vierge ?"),
                              Buttons::YesNo)
        != Answer::Yes)
        return;

    const QString dir = dm.values().ProgramDir;
    const QString sqlFile = extractZipMember(dir + QStringLiteral("zelmodemo.zip"), QStringLiteral("backup.sql"), dir);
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
            userInteraction().showMessage(e.message() + QLatin1Char('\n') + statements.at(i), MessageKind::Error);
        }
        const int percent = int((i + 1) * 100 / total);
        if (progress && percent != lastPercent)
            progress->setProgress(percent);
        lastPercent = percent;
    }
}

} // namespace zelmo
