#pragma once

#include <QString>

namespace zelmo
{

// The blank database's script with every "ALTER ... OWNER TO ..." line
// blanked, so the restored objects belong to the role running it.
QString withoutOwnerChanges(const QString &script);

// Extracts the member `member` of the zip archive `archive` into `targetDir`
// and returns the extracted file's path; throws std::runtime_error.
QString extractZipMember(const QString &archive, const QString &member, const QString &targetDir);

} // namespace zelmo
