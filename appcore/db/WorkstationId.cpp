/*
 * Derives a workstation key from the total size of a file system, which statvfs reports as a block
 * count and a block size.
 */
#include "appcore/db/WorkstationId.h"

#include <QDir>

#include <sys/statvfs.h>

namespace zelmo
{

QString workstationIdFromSize(qint64 totalBytes)
{
    // The unsigned cast turns -1 into sixteen F digits; 4096 gives 0000000000001000.
    return QStringLiteral("%1").arg(static_cast<quint64>(totalBytes), 16, 16, QLatin1Char('0')).toUpper();
}

QString workstationIdForPath(const QString &path)
{
    struct statvfs info {
    };
    if (statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return workstationIdFromSize(-1);
    return workstationIdFromSize(static_cast<qint64>(info.f_blocks) * static_cast<qint64>(info.f_frsize));
}

QString buildWorkstationId()
{
    return workstationIdForPath(QDir::homePath());
}

} // namespace zelmo
