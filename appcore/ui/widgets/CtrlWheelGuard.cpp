/*
 * Filters wheel events on an editor: with Ctrl held they pass through, otherwise they are consumed
 * and a copy goes to the parent widget. The filter is a child of the editor and is deleted with
 * it.
 */
#include "appcore/ui/widgets/CtrlWheelGuard.h"

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

namespace zelmo::ui
{

namespace
{

class CtrlWheelGuard final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *e = static_cast<QWheelEvent *>(event);
        if (e->modifiers().testFlag(Qt::ControlModifier))
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (QWidget *parent = w ? w->parentWidget() : nullptr) {
            // The local position must be in the parent's coordinates, so it is mapped again from
            // the global one. sendEvent returns after delivery, so a copy on the stack is enough.
            QWheelEvent copy(parent->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(),
                             e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted());
            QCoreApplication::sendEvent(parent, &copy);
        }
        return true;
    }
};

} // namespace

void requireCtrlForWheel(QWidget *editor)
{
    // The property marks an editor already guarded, so repeated calls do not pile up filters.
    if (!editor || editor->property("zelmoCtrlWheel").toBool())
        return;
    editor->setProperty("zelmoCtrlWheel", true);
    editor->installEventFilter(new CtrlWheelGuard(editor));
}

} // namespace zelmo::ui
