/*
 * Writes a one-entry zip through libzip, which reads the source file's data only when zip_close
 * runs, so a read error can surface as late as that call.
 */
#include "sqladmin/BackupArchive.h"

#include <QFile>

#include <zip.h>

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

[[noreturn]] void fail(const QString &archive, zip_t *za)
{
    // Copied before the discard, because the text zip_strerror returns belongs to the handle that
    // zip_discard frees.
    QString reason = za ? QString::fromUtf8(zip_strerror(za)) : QString();
    if (za)
        zip_discard(za);
    QFile::remove(archive);
    throw std::runtime_error(
        QStringLiteral("Impossible d'écrire l'archive %1 : %2").arg(archive, reason).toUtf8().toStdString());
}

} // namespace

void writeSingleEntryZip(const QString &archive, const QString &entryName, const QString &sourceFile)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        fail(archive, nullptr);
    zip_source_t *source = zip_source_file(za, QFile::encodeName(sourceFile).constData(), 0, -1);
    if (!source)
        fail(archive, za);
    const zip_int64_t index =
        zip_file_add(za, entryName.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // Only a successful zip_file_add takes ownership of the source, so after a failure it is
        // still ours to free.
        zip_source_free(source);
        fail(archive, za);
    }
    if (zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0)
        fail(archive, za);
    if (zip_close(za) != 0)
        fail(archive, za);
}

} // namespace zelmo::sqladmin
