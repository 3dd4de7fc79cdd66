#include "appcore/ui/widgets/MdiArea.h"

#include "appcore/ui/widgets/DropTarget.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

namespace zelmo::ui
{

namespace
{
// Set on a sub-window once the area has placed it.
constexpr char kPlaced[] = "zelmoPlacedByArea";
} // namespace

MdiArea::MdiArea(QWidget *parent) : QMdiArea(parent)
{
    setTabsClosable(true);
    setTabsMovable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MdiArea::setTabbed(bool tabbed)
{
    const bool changed = tabbed != isTabbed();
    setViewMode(tabbed ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    // A new layout places the open windows once more.
    if (changed) {
        for (QMdiSubWindow *sub : subWindowList())
            placeOnce(sub, true);
    }
    if (QTabBar *bar = tabBar()) {
        bar->setAcceptDrops(true);
        bar->removeEventFilter(this);
        bar->installEventFilter(this);
    }
}

bool MdiArea::isTabbed() const
{
    return viewMode() == QMdiArea::TabbedView;
}

void MdiArea::setBackgroundPicture(const QPixmap &picture)
{
    m_picture = picture;
    viewport()->update();
}

QMdiSubWindow *MdiArea::addWindow(QWidget *widget)
{
    QMdiSubWindow *sub = addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    widget->setAttribute(Qt::WA_DeleteOnClose);
    // A window opens at a size one can work in: at least two thirds of the
    // area, within it. A placement the window stored itself comes back when
    // it is first shown.
    const QSize area = viewport()->size();
    if (!area.isEmpty())
        sub->resize(sub->sizeHint().expandedTo(area * 2 / 3).boundedTo(area));
    // The area already filters the events of its sub-windows.
    widget->installEventFilter(this);
    // A widget freed without a close (deleteLater) leaves its frame behind
    // too. The window it was opened from (a card's list) becomes current
    // again when it closes while current, whatever the area would choose.
    QPointer<QMdiSubWindow> frame(sub);
    QPointer<QMdiSubWindow> opener(currentSubWindow());
    connect(widget, &QObject::destroyed, this, [this, frame, sub, opener] {
        if (frame)
            QTimer::singleShot(0, frame, [this, frame] { closeEmptied(frame); });
        if (m_closingCurrent != sub)
            return;
        m_closingCurrent = nullptr;
        if (opener)
            QTimer::singleShot(0, opener, [this, opener] {
                if (opener && opener->mdiArea() == this && opener->isVisible())
                    setActiveSubWindow(opener);
            });
    });
    return sub;
}

void MdiArea::closeEmptied(QMdiSubWindow *sub)
{
    // A frame that is already closing, or a widget that refused to close,
    // is left alone.
    if (!sub || sub->isHidden() || sub->mdiArea() != this)
        return;
    QWidget *widget = sub->widget();
    if (!widget || widget->isHidden())
        sub->close();
    else if (m_closingCurrent == sub)
        m_closingCurrent = nullptr; // the window refused to close
}

void MdiArea::placeOnce(QMdiSubWindow *sub, bool again)
{
    // Placing shows and resizes the window, which must not place it again:
    // two tabs would keep showing each other.
    if (!sub || (sub->property(kPlaced).toBool() && !again))
        return;
    sub->setProperty(kPlaced, true);
    QPointer<QMdiSubWindow> frame(sub);
    QTimer::singleShot(0, sub, [this, frame] {
        if (frame && frame->mdiArea() == this && !frame->isHidden())
            keepInside(frame);
    });
}

void MdiArea::keepInside(QMdiSubWindow *sub)
{
    const QRect area = viewport()->rect();
    if (isTabbed()) {
        // A tab fills the area, whatever placement the window restored.
        if (!sub->isMaximized())
            sub->showMaximized();
        if (sub->geometry() != area)
            sub->setGeometry(area);
        return;
    }
    if (sub->isMaximized() || sub->isMinimized())
        return;
    QRect r = sub->geometry();
    if (area.isEmpty() || area.contains(r))
        return;
    r.setSize(r.size().boundedTo(area.size()));
    r.moveLeft(qBound(area.left(), r.left(), area.right() - r.width() + 1));
    r.moveTop(qBound(area.top(), r.top(), area.bottom() - r.height() + 1));
    sub->setGeometry(r);
}

QTabBar *MdiArea::tabBar() const
{
    return findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
}

void MdiArea::paintEvent(QPaintEvent *event)
{
    QMdiArea::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.drawPixmap(area.center() - QPoint(m_picture.width() / 2, m_picture.height() / 2), m_picture);
}

bool MdiArea::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close) {
        // Whether the widget accepts its close is known only once it has
        // handled the event: look again when the event loop is back.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(watched->parent()); sub && sub->widget() == watched) {
            if (sub == currentSubWindow())
                m_closingCurrent = sub;
            QPointer<QMdiSubWindow> frame(sub);
            QTimer::singleShot(0, sub, [this, frame] { closeEmptied(frame); });
        }
    } else if (event->type() == QEvent::Show) {
        // Placed by the area, or by a placement the window stored itself
        // (on a larger screen, say): either way it must be reachable. Only
        // its first showing is placed.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(watched); sub && sub->mdiArea() == this)
            placeOnce(sub, false);
    }
    if (event->type() == QEvent::Close) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(watched);
            sub && sub->mdiArea() == this && sub == currentSubWindow())
            m_closingCurrent = sub;
    }
    QTabBar *bar = tabBar();
    if (watched != bar || !bar)
        return QMdiArea::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *e = static_cast<QDragMoveEvent *>(event);
        const int tab = bar->tabAt(e->position().toPoint());
        DraggedRows rows;
        // Only over a tab, and not over its close button.
        QWidget *closeButton = tab >= 0 ? bar->tabButton(tab, QTabBar::RightSide) : nullptr;
        const bool overClose = closeButton && closeButton->geometry().contains(e->position().toPoint());
        if (tab < 0 || overClose || !DraggedRows::fromMimeData(e->mimeData(), &rows)) {
            e->ignore();
            return true;
        }
        if (bar->currentIndex() != tab)
            bar->setCurrentIndex(tab);
        // Accepted over any tab; the drop decides whether the window takes the rows.
        e->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto *e = static_cast<QDropEvent *>(event);
        DraggedRows rows;
        QMdiSubWindow *active = activeSubWindow();
        DropTarget *target = active ? dynamic_cast<DropTarget *>(active->widget()) : nullptr;
        if (target && DraggedRows::fromMimeData(e->mimeData(), &rows) && target->acceptsRows(rows)) {
            e->acceptProposedAction();
            target->dropRows(rows);
        } else {
            e->ignore();
        }
        return true;
    }
    return QMdiArea::eventFilter(watched, event);
}

} // namespace zelmo::ui
