#pragma once

#include <QString>

#include "appcore/core/UserInteraction.h"

namespace zelmo
{

// Parts of a version text "major.minor[.patch][suffix]".
struct VersionParts {
    QString major;
    QString minor;
    QString patch;
    QString suffix;
};

// Splits a version text: "7.36.1-beta" gives 7, 36, 1, "-beta"; "7.035"
// gives 7, 035 and empty parts. A text of another shape shows
// "Bad version format : <text>" and gives false.
bool ParseVersion(const QString &version, VersionParts &parts, UserInteraction &interaction);

// Whether version `a` is newer than `b`: major, minor and patch compared as
// integers (a part that is no integer counts as 0), then the suffixes by
// code unit, case counting. False when either text cannot be parsed.
bool IsNewerVersion(const QString &a, const QString &b, UserInteraction &interaction);

} // namespace zelmo
