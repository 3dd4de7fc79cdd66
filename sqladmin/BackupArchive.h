#pragma once

#include <QString>

namespace zelmo::sqladmin
{

// The name of the one entry of a zipped backup.
inline const QString kZippedBackupEntry = QStringLiteral("backup.sql");

// Writes `archive` holding `sourceFile` as its only entry, named `entryName`
// (no folder), deflated at level 9. Throws std::runtime_error; no partial
// archive is left.
void writeSingleEntryZip(const QString &archive, const QString &entryName, const QString &sourceFile);

} // namespace zelmo::sqladmin
