#include "appcore/ui/widgets/UserSettings.h"

namespace zelmo::ui
{

std::unique_ptr<QSettings> openUserSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("Qel"), QStringLiteral("Zelmo"));
}

QString settingsGroupForKey(const QString &registryKey)
{
    QString key = registryKey;
    key.replace(u'\\', u'/');
    while (key.startsWith(u'/'))
        key.remove(0, 1);
    const QString root = QStringLiteral("Software/Qel/Zelmo");
    if (key.compare(root, Qt::CaseInsensitive) == 0)
        return QString();
    if (key.startsWith(root + u'/', Qt::CaseInsensitive))
        key.remove(0, root.size() + 1);
    return key;
}

} // namespace zelmo::ui
