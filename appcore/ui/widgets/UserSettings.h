#pragma once

#include <QSettings>
#include <QString>

#include <memory>

class QWidget;

namespace zelmo::ui
{

// The per-user store of window placements and grid layouts: QSettings,
// organisation "Qel", application "Zelmo" (the registry's Software\Qel\Zelmo).
std::unique_ptr<QSettings> openUserSettings();

// A registry-style key ("Software\Qel\Zelmo\ListeVentes\vlist|Défaut") as a
// QSettings group below that root ("ListeVentes/vlist|Défaut"): the root is
// dropped when the key starts with it, and backslashes become slashes.
QString settingsGroupForKey(const QString &registryKey);

// An MDI child's sub-window rectangle, kept as "Placement" in the settings'
// current group: restored when one was stored, stored from the sub-window.
// A window outside an MDI area is left alone.
void restoreSubWindowPlacement(QWidget &window, const QSettings &settings);
void storeSubWindowPlacement(const QWidget &window, QSettings &settings);

} // namespace zelmo::ui
