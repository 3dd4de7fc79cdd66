#pragma once

#include <QString>

class QWidget;

namespace zelmo::ui
{
class PivotView;
}

namespace zelmo::sqladmin
{

// The size and position of a query window and its pivot's height, kept in
// the per-user settings under `group`; 1000 x 700 the first time.
void restoreQueryWindowPlacement(QWidget &window, ui::PivotView &pivot, const QString &group);
void saveQueryWindowPlacement(const QWidget &window, const ui::PivotView &pivot, const QString &group);

} // namespace zelmo::sqladmin
