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
    DropFilter(DropTarget *target, QObject *parent) : QObject(parent), m_target(target) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            DraggedRows rows;
            if (DraggedRows::fromMimeData(e->mimeData(), &rows) && m_target->acceptsRows(rows))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            DraggedRows rows;
            if (DraggedRows::fromMimeData(e->mimeData(), &rows) && m_target->acceptsRows(rows)) {
                e->acceptProposedAction();
                m_target->dropRows(rows);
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
    DropTarget *m_target;
};

} // namespace

void installDropTarget(QWidget *widget, DropTarget *target)
{
    auto *filter = new DropFilter(target, widget);
    widget->setAcceptDrops(true);
    widget->installEventFilter(filter);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(filter);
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
