/*
 * Tiles the visible subwindows over the area's viewport; both public functions share one helper
 * and differ only in the axis it divides.
 */
#include "appcore/ui/main/MdiArrangement.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace zelmo::ui
{

namespace
{

void tile(QMdiArea &area, bool inColumns)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : area.subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect space = area.viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *w = windows.at(i);
        // A maximised window is restored first, so that it takes the new geometry as a normal
        // window.
        if (w->isMaximized())
            w->showNormal();
        if (inColumns) {
            // Neighbours share an edge, so rounding leaves no gap: width 1000 with three windows
            // gives edges 0, 333, 666 and 1000.
            const int x0 = space.width() * i / n, x1 = space.width() * (i + 1) / n;
            w->setGeometry(x0, 0, x1 - x0, space.height());
        } else {
            const int y0 = space.height() * i / n, y1 = space.height() * (i + 1) / n;
            w->setGeometry(0, y0, space.width(), y1 - y0);
        }
    }
}

} // namespace

void tileVertically(QMdiArea &area)
{
    tile(area, true);
}

void tileHorizontally(QMdiArea &area)
{
    tile(area, false);
}

} // namespace zelmo::ui
