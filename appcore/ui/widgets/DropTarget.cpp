/*
 * Lets widgets take drops of grid rows through an event filter instead of overridden drag
 * handlers. Both install functions create one DropFilter, parented to the widget, and watch()
 * attaches it to the widget and its viewports. For each drag event the filter unpacks the rows,
 * asks the accept callback, and on a drop calls the action with the rows and the place.
 */
#include "appcore/ui/widgets/DropTarget.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

namespace zelmo::ui
{

namespace
{

class DropFilter final : public QObject
{
public:
    DropFilter(QWidget *widget, DropAction drop, DropAccept accept)
        : QObject(widget), m_widget(widget), m_drop(std::move(drop)), m_accept(std::move(accept))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            DraggedRows rows;
            // Rows are unpacked on every move, so the answer can follow the position and modifiers
            // held at that moment.
            if (DraggedRows::fromMimeData(e->mimeData(), &rows) && accepts(rows, contextOf(watched, *e)))
                e->acceptProposedAction();
            else
                e->ignore();
            // Returning true, even after a refusal, keeps the event from the widget's own drag
            // handling.
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            DraggedRows rows;
            const DropContext context = contextOf(watched, *e);
            if (DraggedRows::fromMimeData(e->mimeData(), &rows) && accepts(rows, context)) {
                e->acceptProposedAction();
                m_drop(rows, context);
            } else {
                e->ignore();
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    bool accepts(const DraggedRows &rows, const DropContext &context) const
    {
        return !m_accept || m_accept(rows, context);
    }

    DropContext contextOf(QObject *watched, const QDropEvent &e) const
    {
        // The position is relative to the watched object. With a viewport 24 pixels below the top
        // of m_widget, a drop at (10, 5) in it becomes (10, 29).
        QPoint pos = e.position().toPoint();
        if (auto *w = qobject_cast<QWidget *>(watched); w && w != m_widget)
            pos = w->mapTo(m_widget, pos);
        return {m_widget, e.modifiers(), pos};
    }

    QWidget *m_widget;
    DropAction m_drop;
    DropAccept m_accept;
};

void watch(QWidget *widget, DropFilter *filter)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(filter);
}

} // namespace

void installDropTarget(QWidget *widget, DropTarget *target)
{
    // The target is kept as a bare pointer, so it must outlive the filter, which lives as long as
    // widget.
    auto *filter = new DropFilter(
        widget, [target](const DraggedRows &rows, const DropContext &) { target->dropRows(rows); },
        [target](const DraggedRows &rows, const DropContext &) { return target->acceptsRows(rows); });
    watch(widget, filter);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        watch(area->viewport(), filter);
}

void installDropHandler(QWidget *widget, DropAction drop, DropAccept accept)
{
    auto *filter = new DropFilter(widget, std::move(drop), std::move(accept));
    watch(widget, filter);
    // The search runs once: scroll areas added to widget later are not watched. A widget found
    // twice still gets each event once, because Qt moves an already installed filter.
    QList<QAbstractScrollArea *> areas = widget->findChildren<QAbstractScrollArea *>();
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        areas.prepend(area);
    for (QAbstractScrollArea *area : areas) {
        watch(area, filter);
        watch(area->viewport(), filter);
    }
}

DropTarget *dropTargetOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *t = dynamic_cast<DropTarget *>(w))
            return t;
    }
    return nullptr;
}

} // namespace zelmo::ui
