#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zelmo::ui
{

class MdiArea;

// What an action of the main window does once its window exists: the
// subsystem that owns the window registers it by the action's object name
// ("aListeTitres", "aImportVentes", ...) before the main window is created.
// An action with no handler stays in the ribbon, disabled, with the tooltip
// kNotYetAvailable.
using MainActionHandler = std::function<void(MdiArea &area, QWidget *mainWindow)>;

inline const QString kNotYetAvailable = QStringLiteral("Disponible dans une prochaine version");

// Registers (or replaces; an empty function removes) an action's handler.
void registerMainAction(const QString &actionName, MainActionHandler handler);
// The handler of an action, or nullptr.
const MainActionHandler *mainActionHandler(const QString &actionName);

} // namespace zelmo::ui
