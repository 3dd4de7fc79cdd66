#pragma once

#include <QString>

class QWidget;

namespace zelmo::entitylists
{

// Keeps a window's position and size per user under `name`: restored now,
// stored each time the window is hidden (closed, or a dialog's end).
void keepWindowPlacement(QWidget *window, const QString &name);

} // namespace zelmo::entitylists
