#pragma once

#include "appcore/ui/widgets/DraggedRows.h"

class QWidget;

namespace zelmo::ui
{

// What a window implements to take rows dragged from another window's
// grid (and dropped on it, on one of its grids, or on its tab of the main
// window). The window decides from the rows' key columns what to link.
class DropTarget
{
public:
    virtual ~DropTarget() = default;
    // Whether a drag of these rows may be dropped here now (no message).
    virtual bool acceptsRows(const DraggedRows &rows) const = 0;
    virtual void dropRows(const DraggedRows &rows) = 0;
};

// Makes `widget` (and, for a scroll area, its viewport) accept drops of grid
// rows and hand them to `target`. The filter is owned by `widget`.
void installDropTarget(QWidget *widget, DropTarget *target);

// The DropTarget a widget belongs to: the widget itself or its nearest
// ancestor that implements the interface; nullptr when none.
DropTarget *dropTargetOf(QWidget *widget);

} // namespace zelmo::ui
