#pragma once

#include "appcore/ui/widgets/DraggedRows.h"

#include <QPoint>

#include <functional>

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

// Where rows were dropped: the widget the handler serves (a card's grid,
// not its viewport), the keyboard modifiers held and the position in it.
struct DropContext {
    QWidget *widget = nullptr;
    Qt::KeyboardModifiers modifiers;
    QPoint pos;
};

// A drop target of one widget, so each grid of a window links what it
// shows. `accept` answers during the drag (no message: a modal box would
// break the drag); without it every drag of grid rows is accepted and
// `drop` tells the user what it cannot link. Installed on `widget`, on
// every scroll area inside it (a GridView's tree) and their viewports.
using DropAccept = std::function<bool(const DraggedRows &rows, const DropContext &context)>;
using DropAction = std::function<void(const DraggedRows &rows, const DropContext &context)>;
void installDropHandler(QWidget *widget, DropAction drop, DropAccept accept = {});

// The DropTarget a widget belongs to: the widget itself or its nearest
// ancestor that implements the interface; nullptr when none.
DropTarget *dropTargetOf(QWidget *widget);

} // namespace zelmo::ui
