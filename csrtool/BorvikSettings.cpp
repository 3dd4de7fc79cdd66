/*
 * Reads the deployment's values from an INI file in the given folder, starting from a
 * default-built object so that a missing file or key changes nothing.
 */
#include "csrtool/BorvikSettings.h"

#include <QDir>
#include <QSettings>

namespace zelmo::borvik {

BorvikSettings BorvikSettings::load(const QString &programDir)
{
    BorvikSettings s;
    QSettings ini(QDir(programDir).filePath(QStringLiteral("Borvik.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("subject"));
    // The member's current value serves as the fallback. A value containing a comma needs quotes
    // in the file, or QSettings reads it as a list.
    s.state = ini.value(QStringLiteral("state"), s.state).toString();
    s.locality = ini.value(QStringLiteral("locality"), s.locality).toString();
    s.organisation = ini.value(QStringLiteral("organisation"), s.organisation).toString();
    ini.endGroup();
    s.supportAddress = ini.value(QStringLiteral("support/address"), s.supportAddress).toString();
    return s;
}

} // namespace zelmo::borvik
