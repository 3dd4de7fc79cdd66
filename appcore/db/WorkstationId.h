#pragma once

#include <QString>

namespace zelmo
{

// The workstation part of per-workstation `settings` tokens: the total size
// in bytes of the file system holding the user's home folder, as 16
// upper-case hexadecimal digits ("FFFFFFFFFFFFFFFF" when it cannot be read).
// Two workstations with file systems of the same size share a key.
QString buildWorkstationId();
// The same from a size (-1 for "unknown"), and for the file system of `path`.
QString workstationIdFromSize(qint64 totalBytes);
QString workstationIdForPath(const QString &path);

} // namespace zelmo
