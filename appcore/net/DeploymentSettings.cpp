/*
 * Reads the deployment's addresses and extra CA from the ini file and brings them to one form, so
 * that callers can append paths to them. A missing file or key simply gives an empty string.
 */
#include "appcore/net/DeploymentSettings.h"

#include <QDir>
#include <QSettings>

namespace zelmo::net
{

DeploymentSettings DeploymentSettings::load(const QString &programDir)
{
    const QDir dir(programDir);
    QSettings ini(dir.filePath(QStringLiteral("Zelmo.ini")), QSettings::IniFormat);
    DeploymentSettings s;
    s.updateUrl = ini.value(QStringLiteral("update/url")).toString().trimmed();
    // An empty address stays empty, so "not set" can still be told apart.
    if (!s.updateUrl.isEmpty() && !s.updateUrl.endsWith(QLatin1Char('/')))
        s.updateUrl += QLatin1Char('/');
    s.trackerUrl = ini.value(QStringLiteral("tracker/url")).toString().trimmed();
    while (s.trackerUrl.endsWith(QLatin1Char('/')))
        s.trackerUrl.chop(1);
    s.helpUrl = ini.value(QStringLiteral("help/url")).toString().trimmed();
    const QString ca = ini.value(QStringLiteral("tls/extraca")).toString().trimmed();
    // Without this test an empty value would resolve to the program folder itself.
    if (!ca.isEmpty())
        s.extraCaFile = dir.absoluteFilePath(ca);
    return s;
}

HttpsOptions DeploymentSettings::httpsOptions() const
{
    HttpsOptions o;
    o.extraCaFile = extraCaFile;
    return o;
}

} // namespace zelmo::net
