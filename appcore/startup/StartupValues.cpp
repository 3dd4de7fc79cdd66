#include "appcore/startup/StartupValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace zelmo
{

StartupValues &startupValues()
{
    static StartupValues values;
    return values;
}

QString withTrailingSlash(const QString &dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')))
        return dir;
    return dir + QLatin1Char('/');
}

void initialiseStartupValues(StartupValues &values)
{
    // The organisation's own key, not the program's: other programs of the
    // maker read the same developer switch.
    QSettings qel(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Qel"));
    if (qel.contains(QStringLiteral("ChezTarmo")))
        values.DeveloperMode = qel.value(QStringLiteral("ChezTarmo")).toString() == QLatin1String("MFE");
    values.WorkingDir = withTrailingSlash(QDir::currentPath());
    values.ProgramDir = withTrailingSlash(QCoreApplication::applicationDirPath());
}

} // namespace zelmo
