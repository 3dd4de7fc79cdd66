#pragma once

#include <QString>

#include <optional>

namespace zelmo
{

// The build's version texts, as the program records and shows them.
struct AppVersionTexts {
    QString version;     // at most 10 characters
    QString build;       // trailing blank kept
    QString fullVersion; // version, dot, build (trailing blank kept)
    QString buildDate;   // yyyymmdd
};

const AppVersionTexts &appVersionTexts();

// Orders two versions written as this program writes them ("7.035z"): the
// number before the first dot, then each following group of digits as
// decimals (7.1 after 7.035), then the letters that follow ("7.035" before
// "7.035a" before "7.035z"). Negative, zero or positive; nullopt when either
// text is not a version.
std::optional<int> compareAppVersions(const QString &a, const QString &b);

} // namespace zelmo
