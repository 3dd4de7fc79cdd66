/*
 * Prepares the blank database's script: one function copies a member out of a zip archive to disk,
 * the other edits the script's text. Failures are thrown as exceptions with UTF-8 messages, and
 * the guards close the libzip handles on every way out.
 */
#include "appcore/startup/BlankDatabaseArchive.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <zip.h>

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

QString withoutOwnerChanges(const QString &script)
{
    // Multiline mode makes ^ and $ match at each line. Since '.' stops at a line break, only the
    // matched line's text goes: "ALTER TABLE t OWNER TO x;" leaves an empty line.
    static const QRegularExpression ownerLine(QStringLiteral("^Alter .* owner to .*$"),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::MultilineOption);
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
    // The archive is only read, so it is discarded rather than closed with a write-back. This
    // guard is created before the member's guard, so the member is closed first.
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
    // zip_fread gives 0 at the end and a negative number on an error; both end the loop, and the
    // test after it tells them apart.
    while ((n = zip_fread(zf, buffer, sizeof buffer)) > 0) {
        if (out.write(buffer, n) != n)
            throw failure(QStringLiteral("Impossible d'écrire %1 : %2").arg(target, out.errorString()));
    }
    if (n < 0)
        throw failure(QStringLiteral("Archive %1 illisible").arg(archive));
    return target;
}

} // namespace zelmo
