#include "appcore/ui/widgets/MdiArea.h"

#include "appcore/ui/widgets/DropTarget.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTabBar>

namespace zelmo::ui
{

MdiArea::MdiArea(QWidget *parent) : QMdiArea(parent)
{
    setTabsClosable(true);
    setTabsMovable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void MdiArea::setTabbed(bool tabbed)
{
    setViewMode(tabbed ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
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
    return sub;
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
