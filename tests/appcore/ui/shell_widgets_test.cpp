/*
 * Checks the widgets around the application's windows: toasts, message boxes, the ribbon and above
 * all the MDI area. The MDI tests add windows, let the event loop run and then compare the area's
 * sub-windows, tabs and geometry, several of them once in the windowed and once in the tabbed
 * layout. Much of the behaviour depends on posted events, so settle() or a timed wait stands
 * between an action and its check. Drags are sent to the tab bar as hand-made events, without a
 * real mouse.
 */
#include "appcore/ui/widgets/DropTarget.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/QtUserInteraction.h"
#include "appcore/ui/widgets/Ribbon.h"
#include "appcore/ui/widgets/ToastManager.h"
#include "appcore/ui/widgets/UserSettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace zelmo;
using namespace zelmo::ui;

TEST(Toasts, AlertLastsFifteenSecondsShortAlertTwoAtTheBottomLeft)
{
    QWidget host;
    host.setGeometry(100, 100, 800, 600);
    host.show();
    ToastManager toasts;
    toasts.setHost(&host);
    // No length is given here, so this toast gets the default of 15000 ms; the ShortAlert below
    // gets 2000 ms.
    Toast *first = toasts.show(QStringLiteral("Nouvelle version"), QStringLiteral("Version 7.1 disponible"));
    Toast *second = toasts.show(QStringLiteral("Nettoyage effectué"), QString(), ToastLength::ShortAlert);
    EXPECT_EQ(first->lifetimeMs(), 15000);
    EXPECT_EQ(second->lifetimeMs(), 2000);
    EXPECT_EQ(toasts.visibleToasts().size(), 2);
    // Toasts are placed in screen coordinates, so the host's rectangle is mapped to the screen
    // before the two are compared.
    const QRect area(host.mapToGlobal(QPoint(0, 0)), host.size());
    EXPECT_LT(first->geometry().left() - area.left(), 20);
    EXPECT_LE(second->geometry().bottom(), area.bottom());
    EXPECT_GT(second->geometry().top(), area.center().y());
    EXPECT_LT(first->geometry().bottom(), second->geometry().top()); // newest at the bottom
    EXPECT_EQ(first->title(), QStringLiteral("Nouvelle version"));
}

TEST(QtUserInteraction, InstallsItselfAndShowsToasts)
{
    // Remembered so that the last line can check that destroying the installed object puts the
    // earlier one back. The inner block exists to trigger that destruction.
    UserInteraction *before = &userInteraction();
    {
        QtUserInteraction qt;
        qt.install();
        EXPECT_EQ(&userInteraction(), &qt);
        userInteraction().toast(QStringLiteral("Ajout effectué"), QStringLiteral("3 titres"),
                                ToastLength::ShortAlert);
        ASSERT_EQ(qt.toasts().visibleToasts().size(), 1);
        EXPECT_EQ(qt.toasts().visibleToasts().front()->lifetimeMs(), 2000);
    }
    EXPECT_EQ(&userInteraction(), before);
}

// Enter answers the question with its default button: Yes for a plain
// Yes/No question, No where a careless Yes would do harm.
TEST(QtUserInteraction, EnterTakesTheDefaultAnswer)
{
    QtUserInteraction qt;
    // ask() blocks in its own event loop, so the key press has to be scheduled before the call,
    // once for each question.
    const auto pressEnterOnTheBox = [] {
        auto *timer = new QTimer;
        // The timer repeats every 10 ms until a message box is the active modal widget, since the
        // first tick may come before the box is up. It is its own context object and ends itself
        // with deleteLater(), because deleting it directly inside its own signal would be unsafe.
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                QTest::keyClick(box, Qt::Key_Return);
                timer->deleteLater();
            }
        });
        timer->start(10);
    };
    pressEnterOnTheBox();
    // The three calls differ in the default button: Enter gives No, then Cancel, then Yes.
    EXPECT_EQ(qt.ask(QStringLiteral("L'importer de nouveau ?"), Buttons::YesNoDefaultNo, QString()),
              Answer::No);
    pressEnterOnTheBox();
    EXPECT_EQ(qt.ask(QStringLiteral("Désimporter ?"), Buttons::YesCancelDefaultCancel, QString()),
              Answer::Cancel);
    pressEnterOnTheBox();
    EXPECT_EQ(qt.ask(QStringLiteral("Continuer ?"), Buttons::YesNo, QString()), Answer::Yes);
}

TEST(Ribbon, TabsOfGroupsOfActionsAndAQuickAccessBar)
{
    Ribbon ribbon;
    QAction titres(QStringLiteral("Titres")), supports(QStringLiteral("Supports")),
        ventes(QStringLiteral("Liste des &ventes"));
    QMenu imports(QStringLiteral("Imports"));
    imports.addAction(QStringLiteral("Import de ventes"));
    // addTab returns the index that addGroup needs to place its groups; the second tab is added so
    // that there is something to switch to.
    const int main = ribbon.addTab(QStringLiteral("Fonctions principales"));
    ribbon.addTab(QStringLiteral("Fonctions supplémentaires"));
    RibbonGroup *db = ribbon.addGroup(main, QStringLiteral("Base de données"));
    db->addLargeAction(&titres);
    db->addSmallAction(&supports);
    QToolButton *menuButton = db->addMenu(&imports);
    ribbon.addGroup(main, QStringLiteral("Période"))->addLargeAction(&ventes);
    ribbon.addQuickAccessAction(&titres);

    EXPECT_EQ(ribbon.tabCount(), 2);
    EXPECT_EQ(ribbon.group(QStringLiteral("Fonctions principales"), QStringLiteral("Base de données")), db);
    // The menu counts as an action of its group, next to the large and the small one, which makes
    // 3.
    EXPECT_EQ(db->actions().size(), 3);
    EXPECT_EQ(menuButton->popupMode(), QToolButton::InstantPopup);
    EXPECT_TRUE(ribbon.quickAccessBar()->actions().contains(&titres));
    ribbon.setCurrentTab(1);
    EXPECT_EQ(ribbon.currentTab(), 1);
    // The ribbon's buttons follow their actions.
    titres.setVisible(false);
    // The button of titres was added first, so it is the first one found. A tool button takes its
    // text, icon and enabled state from its default action, so this link is what keeps the two in
    // step.
    QToolButton *large = db->findChildren<QToolButton *>().front();
    EXPECT_EQ(large->defaultAction(), &titres);
}

namespace
{

// A window that takes dropped rows if they have an idtitre column, and remembers their keys.
class LinkWindow final : public QWidget, public DropTarget
{
public:
    bool acceptsRows(const DraggedRows &rows) const override
    {
        return rows.hasColumn(QStringLiteral("idtitre"));
    }
    // Appends rather than replaces, so a drop that wrongly reached this window a second time would
    // show in the number of keys.
    void dropRows(const DraggedRows &rows) override { keys += rows.keys(QStringLiteral("idtitre")); }
    QVector<qint64> keys;
};

} // namespace

TEST(MdiArea, DragOverATabSelectsItAndTheDropGoesToItsWindow)
{
    MdiArea area;
    area.resize(800, 600);
    area.setTabbed(true);
    auto *plain = new QWidget;
    plain->setWindowTitle(QStringLiteral("Liste"));
    auto *card = new LinkWindow;
    card->setWindowTitle(QStringLiteral("Contrat"));
    // Added first, so the card is tab 0 and the plain window tab 1; the positions computed below
    // rely on that order.
    area.addWindow(card);
    area.addWindow(plain);
    area.show();
    // The tab bar needs its layout before tabRect() gives usable positions.
    QApplication::processEvents();
    QTabBar *bar = area.tabBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 2);

    DraggedRows rows;
    rows.columns = {QStringLiteral("idtitre"), QStringLiteral("nom")};
    rows.rows = {{Variant(7), Variant("A")}, {Variant(9), Variant("B")}};
    // The drag events keep a bare pointer to this data, so it has to outlive all of them.
    std::unique_ptr<QMimeData> mime(rows.toMimeData());
    // A point in the left half of the tab, away from its centre. For a tab 120 pixels wide
    // starting at 0, the centre is 59 and the point lies at 59 - 30 = 29.
    const QPoint overCard = bar->tabRect(0).center() - QPoint(bar->tabRect(0).width() / 4, 0);
    QDragEnterEvent move(overCard, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(area.activeSubWindow()->widget(), card);
    // The drop follows the drag enter that made the card active, and it is sent to the bar, not to
    // the card. The area has to pass it on, and the keys 7 and 9 come from the idtitre column.
    QDropEvent drop(QPointF(overCard), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drop);
    EXPECT_EQ(card->keys, QVector<qint64>({7, 9}));

    // Off the tabs nothing is accepted; a window without a drop handler ignores the drop.
    QDragEnterEvent away(QPoint(bar->width() + 50, 2), Qt::CopyAction, mime.get(), Qt::LeftButton,
                         Qt::NoModifier);
    // 50 pixels beyond the right edge of the bar there is no tab under the pointer.
    QApplication::sendEvent(bar, &away);
    EXPECT_FALSE(away.isAccepted());
    const QPoint overPlain = bar->tabRect(1).center() - QPoint(bar->tabRect(1).width() / 4, 0);
    QDragEnterEvent toPlain(overPlain, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &toPlain);
    QDropEvent dropPlain(QPointF(overPlain), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &dropPlain);
    EXPECT_FALSE(dropPlain.isAccepted());
    // Still the two keys of the first drop, so the one over the plain window did not end up in the
    // card.
    EXPECT_EQ(card->keys.size(), 2);
}

TEST(MdiArea, AWindowOpensAtTwoThirdsOfTheAreaAtLeastAndWithinIt)
{
    MdiArea area;
    area.resize(900, 600);
    area.show();
    QApplication::processEvents();
    // Measured on the viewport, the space sub-windows really have, which can be smaller than the
    // 900 by 600 of the area.
    const QSize room = area.viewport()->size();
    QMdiSubWindow *small = area.addWindow(new QWidget);
    // The multiplication comes first on purpose: a width of 898 gives 1796 / 3 = 598, whereas 2 /
    // 3 alone would be 0 in integers.
    EXPECT_GE(small->width(), room.width() * 2 / 3);
    EXPECT_GE(small->height(), room.height() * 2 / 3);
    auto *big = new QWidget;
    // The minimum size exceeds the area, so the upper limit has to win over the widget's own wish;
    // the width is what is checked.
    big->setMinimumSize(2000, 2000);
    QMdiSubWindow *large = area.addWindow(big);
    EXPECT_LE(large->width(), room.width());
}

// A window's sub-window rectangle comes back where it was stored; nothing
// stored, or a window outside an MDI area, changes nothing.
TEST(MdiArea, ASubWindowPlacementIsStoredAndRestored)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
    MdiArea area;
    area.resize(900, 600);
    area.show();
    auto *window = new QWidget;
    QMdiSubWindow *sub = area.addWindow(window);
    const QRect opened = sub->geometry();
    // The settings are still empty at this point, so the geometry the area chose must survive.
    restoreSubWindowPlacement(*window, settings);
    EXPECT_EQ(sub->geometry(), opened);

    const QRect placed(30, 40, 500, 300);
    sub->setGeometry(placed);
    storeSubWindowPlacement(*window, settings);
    // Moves the window away after storing, otherwise the restore could do nothing and the check
    // would still pass.
    sub->setGeometry(0, 0, 600, 400);
    restoreSubWindowPlacement(*window, settings);
    EXPECT_EQ(sub->geometry(), placed);

    QWidget alone;
    alone.setGeometry(10, 10, 200, 100);
    QSettings other(dir.filePath(QStringLiteral("alone.ini")), QSettings::IniFormat);
    // This widget has no sub-window around it, so nothing is written. The restore below reads the
    // settings that do hold a placement and must still leave the widget where it is.
    storeSubWindowPlacement(alone, other);
    EXPECT_FALSE(other.contains(QStringLiteral("Placement")));
    restoreSubWindowPlacement(alone, settings);
    EXPECT_EQ(alone.geometry(), QRect(10, 10, 200, 100));
}

namespace
{

// A window that may refuse its close, as a card with unsaved changes does.
class Refusing : public QWidget
{
public:
    bool refuse = false;

protected:
    // An ignored close event makes close() return false and leaves the widget open, which is the
    // result the test reads.
    void closeEvent(QCloseEvent *event) override
    {
        if (refuse)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

// Runs posted events and pending deletions. Without a running event loop processEvents() does not
// carry out deleteLater(), so the DeferredDelete events are sent explicitly, for all objects. One
// deletion may post further events, such as the removal of a frame, hence three rounds.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// In both layouts: a window that closes itself, or is freed, takes its frame
// or tab with it; one that refuses its close keeps it; closing the frame
// still asks the window.
TEST(MdiArea, AWindowThatClosesItselfTakesItsFrameWithIt)
{
    for (bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "tabbed" : "windowed");
        MdiArea area;
        area.resize(900, 600);
        area.setTabbed(tabbed);
        area.show();
        auto *closing = new Refusing;
        auto *freed = new QWidget;
        auto *refusing = new Refusing;
        refusing->refuse = true;
        // The casts give the list a single element type; without them it would mix Refusing and
        // QWidget pointers and not compile.
        for (QWidget *w : {static_cast<QWidget *>(closing), freed, static_cast<QWidget *>(refusing)})
            area.addWindow(w)->show();
        settle();
        ASSERT_EQ(area.subWindowList().size(), 3);

        // Three ways to end: one window closes itself, one is deleted without a close event, one
        // refuses. Of the three frames, just the last may remain.
        EXPECT_TRUE(closing->close());
        freed->deleteLater();
        EXPECT_FALSE(refusing->close());
        settle();
        ASSERT_EQ(area.subWindowList().size(), 1);
        EXPECT_EQ(area.subWindowList().first()->widget(), refusing);
        // The tab bar is checked in the tabbed layout alone, since the windowed one has no tabs to
        // count.
        if (tabbed) {
            EXPECT_EQ(area.tabBar()->count(), 1);
        }

        // Now the frame is closed instead of the window. The request has to reach the window's
        // closeEvent, so it fails while refuse is set and succeeds once it is cleared.
        EXPECT_FALSE(area.subWindowList().first()->close());
        refusing->refuse = false;
        EXPECT_TRUE(area.subWindowList().first()->close());
        settle();
        EXPECT_TRUE(area.subWindowList().isEmpty());
    }
}

// A window placed partly outside the area (a placement stored on a larger
// screen) is brought back in sight when it is shown.
TEST(MdiArea, AWindowPlacedOutsideIsBroughtBackInSight)
{
    MdiArea area;
    area.resize(900, 600);
    area.show();
    settle();
    QMdiSubWindow *sub = area.addWindow(new QWidget);
    // The right edge would be at 700 + 640 = 1340 and the bottom at 450 + 1000 = 1450, both
    // outside 900 by 600. The height alone exceeds the area, so moving is not enough and the
    // window must shrink too.
    sub->setGeometry(700, 450, 640, 1000);
    sub->show();
    settle();
    EXPECT_TRUE(area.viewport()->rect().contains(sub->geometry()))
        << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->width() << "x" << sub->height();
}

namespace
{

// Counts the Show events of the area's sub-windows.
class ShowCounter : public QObject
{
public:
    int shows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMdiSubWindow *>(watched))
            ++shows;
        // Returning false lets the event go on to its window, so counting does not change what is
        // being watched.
        return false;
    }
};

// Shows `area` in the given layout as the active window.
bool showActive(MdiArea &area, bool tabbed)
{
    // Size and layout are set before the area is shown. The result is false if the window does not
    // become active in time, which callers assert, because the checks on the current window depend
    // on it.
    area.resize(900, 600);
    area.setTabbed(tabbed);
    area.show();
    area.activateWindow();
    return QTest::qWaitForWindowActive(&area);
}

} // namespace

// In both layouts, two open windows are placed once: nothing shows them
// again by itself afterwards (two tabs used to re-show each other for ever).
TEST(MdiArea, OpenWindowsAreNotShownAgainByThemselves)
{
    for (bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "tabbed" : "windowed");
        MdiArea area;
        ASSERT_TRUE(showActive(area, tabbed));
        for (int i = 0; i < 2; ++i) {
            QMdiSubWindow *sub = area.addWindow(new QWidget);
            sub->show();
            area.setActiveSubWindow(sub);
            // Gives the first window time to settle before the next one takes its place as the
            // active one.
            QTest::qWait(50);
        }
        // The Show events of opening must be over before the counter is installed, or they would
        // be counted. The second wait is the period in which nothing may happen.
        QTest::qWait(200);
        // Declared after the area and so destroyed before it; Qt drops an event filter when its
        // object goes.
        ShowCounter counter;
        for (QMdiSubWindow *sub : area.subWindowList())
            sub->installEventFilter(&counter);
        QTest::qWait(200);
        EXPECT_EQ(counter.shows, 0);
        for (QMdiSubWindow *sub : area.subWindowList())
            EXPECT_TRUE(area.viewport()->rect().contains(sub->geometry()));
    }
}

// A window closed while current gives the turn back to the window that was
// current when it opened (a card to its list), not to the first one.
TEST(MdiArea, AClosedWindowGivesTheTurnBackToItsOpener)
{
    for (bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "tabbed" : "windowed");
        MdiArea area;
        ASSERT_TRUE(showActive(area, tabbed));
        QList<QMdiSubWindow *> lists;
        for (int i = 0; i < 3; ++i) {
            lists << area.addWindow(new QWidget);
            lists.last()->show();
            area.setActiveSubWindow(lists.last());
        }
        settle();
        // The middle window is chosen so that the result is unambiguous: falling back to the first
        // window would give lists[0], and to the latest opened one lists[2].
        area.setActiveSubWindow(lists[1]);
        settle();
        auto *card = new QWidget;
        QMdiSubWindow *sub = area.addWindow(card);
        sub->show();
        area.setActiveSubWindow(sub);
        settle();
        // If the card were not current, closing it would not hand over the turn and the check
        // below would prove nothing.
        ASSERT_EQ(area.currentSubWindow(), sub);
        // Closes the window itself, not its frame, so the area has to notice, remove the frame and
        // then choose the next window.
        card->close();
        settle();
        EXPECT_EQ(area.subWindowList().size(), 3);
        EXPECT_EQ(area.currentSubWindow(), lists[1]);
        if (tabbed) {
            // The lists were added in order and the card came last, so removing its tab shifts no
            // index and lists[1] is still tab 1.
            EXPECT_EQ(area.tabBar()->currentIndex(), 1);
        }
    }
}
