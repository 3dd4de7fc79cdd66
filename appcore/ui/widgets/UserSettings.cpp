/*
 * Opens the per-user settings store, turns registry-style keys into its group names, and saves or
 * restores MDI sub-window rectangles in whichever group is current.
 */
#include "appcore/ui/widgets/UserSettings.h"

#include <QMdiSubWindow>
#include <QRect>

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
    // The slash is part of the test so that a sibling such as "Software/Qel/ZelmoOld" is not cut.
    // The root alone was handled above and gives an empty group.
    if (key.startsWith(root + u'/', Qt::CaseInsensitive))
        key.remove(0, root.size() + 1);
    return key;
}

void restoreSubWindowPlacement(QWidget &window, const QSettings &settings)
{
    // An absent value converts to a null rectangle, which fails isValid(), so the sub-window keeps
    // its geometry.
    const QRect placement = settings.value(QStringLiteral("Placement")).toRect();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window.parentWidget()); sub && placement.isValid())
        sub->setGeometry(placement);
}

void storeSubWindowPlacement(const QWidget &window, QSettings &settings)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window.parentWidget()))
        settings.setValue(QStringLiteral("Placement"), sub->geometry());
}

} // namespace zelmo::ui
