/*
 * Turns away a path that stat shows to be something other than a regular file, then opens what is
 * left; either failure leaves as a SourceReadError with a French message.
 */
#include "importengine/readers/SourceFile.h"

#include "importengine/readers/TextSource.h"

#include <QFile>

#include <sys/stat.h>

namespace zelmo::readers
{

void refuseUnlessOrdinaryFile(const QString &path)
{
    struct stat st {
    };
    // stat follows symbolic links, so a link is judged by its target. When stat itself fails
    // nothing is thrown here, and QFile::open gets to report the cause.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return;
    const QString kind = S_ISDIR(st.st_mode)    ? QStringLiteral("un dossier")
                         : S_ISFIFO(st.st_mode) ? QStringLiteral("un tube (FIFO)")
                                                : QStringLiteral("un périphérique ou un socket");
    throw SourceReadError(
        QStringLiteral("Le fichier « %1 » n'est pas lu : c'est %2, pas un fichier ordinaire")
            .arg(path, kind)
            .toStdString());
}

QFile &openForReading(QFile &file)
{
    refuseUnlessOrdinaryFile(file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        throw SourceReadError(QStringLiteral("Impossible d'ouvrir le fichier « %1 » : %2")
                                  .arg(file.fileName(), file.errorString())
                                  .toStdString());
    return file;
}

} // namespace zelmo::readers
