#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

class QTabBar;

namespace zelmo::ui
{

// The main window's MDI area: windows as MDI children or, when tabbed,
// as tabs that can be closed and reordered. Rows dragged from a grid over a
// tab select that tab, and a drop there goes to the tab's window when it is
// a DropTarget. A picture can be painted centred behind the windows.
class MdiArea : public QMdiArea
{
    Q_OBJECT
public:
    explicit MdiArea(QWidget *parent = nullptr);

    void setTabbed(bool tabbed);
    bool isTabbed() const;
    void setBackgroundPicture(const QPixmap &picture);

    // Adds `widget` as a child window that frees itself when closed. A
    // widget that closes itself (its own "Valider", "Annuler", "Finish"...)
    // closes its sub-window or tab with it, and a window shown partly
    // outside the area is brought back inside it, once: the area does not
    // show or place it again unless the layout changes. When it closes while
    // current, the window that was current when it opened (the list a card
    // came from) is current again.
    QMdiSubWindow *addWindow(QWidget *widget);
    // The open window whose widget is of class T, or nullptr.
    template <typename T> T *findWindow() const
    {
        for (QMdiSubWindow *w : subWindowList()) {
            if (auto *t = qobject_cast<T *>(w->widget()))
                return t;
        }
        return nullptr;
    }

    QTabBar *tabBar() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Closes `sub` once its widget has gone or hidden itself for good.
    void closeEmptied(QMdiSubWindow *sub);
    // Brings `sub` inside the area (a tab fills it) when it is first shown,
    // or `again` when the layout changes.
    void placeOnce(QMdiSubWindow *sub, bool again);
    void keepInside(QMdiSubWindow *sub);

    QPixmap m_picture;
    // The current window while it closes; compared only, never followed.
    const QMdiSubWindow *m_closingCurrent = nullptr;
};

} // namespace zelmo::ui
