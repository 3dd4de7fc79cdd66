#pragma once

#include <QString>
#include <QStringList>

namespace zelmo {

class TDM;

// The blank database's script with every "ALTER ... OWNER TO ..." line
// blanked, so the restored objects belong to the role running it.
QString withoutOwnerChanges(const QString &script);

// Extracts the member `member` of the zip archive `archive` into `targetDir`
// and returns the extracted file's path; throws std::runtime_error.
QString extractZipMember(const QString &archive, const QString &member, const QString &targetDir);

// When neither `castings` nor `baseprix` exists in the program's schema,
// offers to load the blank database from "zelmodemo.zip" and restores it on
// Yes, statement by statement: a failing statement is shown and skipped.
// Throws std::runtime_error when the archive cannot be read.
void offerBlankDatabase(TDM &dm);

} // namespace zelmo
