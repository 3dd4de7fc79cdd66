#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace zelmo::ui
{

// The per-user store of window placements and grid layouts: QSettings,
// organisation "Qel", application "Zelmo" (the registry's Software\Qel\Zelmo).
std::unique_ptr<QSettings> openUserSettings();

// A registry-style key ("Software\Qel\Zelmo\ListeVentes\vlist|Défaut") as a
// QSettings group below that root ("ListeVentes/vlist|Défaut"): the root is
// dropped when the key starts with it, and backslashes become slashes.
QString settingsGroupForKey(const QString &registryKey);

} // namespace zelmo::ui
