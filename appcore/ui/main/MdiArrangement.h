#pragma once

class QMdiArea;

namespace zelmo::ui
{

// The window arrangements of the main window that QMdiArea lacks: the
// visible windows side by side in columns, or stacked in rows, filling the
// area. Minimised windows are left where they are.
void tileVertically(QMdiArea &area);
void tileHorizontally(QMdiArea &area);

} // namespace zelmo::ui
