#pragma once

#include <QString>

#include <functional>

namespace zelmo
{

// Writes a backup to `fileName` (the backup window's DoBackup, registered by
// the administration tools) and says whether it succeeded.
using UnattendedBackupRunner = std::function<bool(const QString &fileName)>;
void registerUnattendedBackup(UnattendedBackupRunner runner);

// The command line's `backup=` run: nobody is at the screen, so nothing is
// asked and failures go to the standard error output. Returns whether the
// backup was written.
bool runUnattendedBackup(const QString &fileName);

} // namespace zelmo
