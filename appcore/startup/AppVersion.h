#pragma once

#include <QString>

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

} // namespace zelmo
