#pragma once

#include <QString>

class QWidget;

namespace zelmo::entitylists
{

// Keeps a window's position and size per user under `name` (an MDI child's
// sub-window for an MDI child): restored when it is first shown, stored each
// time it is hidden (closed, or a dialog's end).
void keepWindowPlacement(QWidget *window, const QString &name);

} // namespace zelmo::entitylists
