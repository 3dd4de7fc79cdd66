/*
 * Checks the parts of the main window that need no database: what it shows when no connection was
 * made, and how it arranges its inner windows. Both tests build a TDM from bare startup values
 * without connecting it, hand it to a TFMain and trigger actions by name. The recording
 * interaction stands in for the dialogs, so messages, questions and toasts can be counted.
 */
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainLogo.h"
#include "appcore/ui/main/TFMain.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/Ribbon.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QAction>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

// Without a connection the window still opens, grants nothing and says so.
TEST(MainWindowLayout, WithoutConnectionTheWindowOpensWithNoRights)
{
    test::RecordingInteraction interaction;
    StartupValues values;
    values.DbName = QStringLiteral("zelmo");
    TDM dm(values, interaction);
    TFMain w(dm);
    w.FormShow();

    EXPECT_FALSE(w.action(QStringLiteral("aConsoleSQL"))->isVisible());
    EXPECT_FALSE(w.findChild<QMenu *>(QStringLiteral("mDanger"))->menuAction()->isVisible());
    EXPECT_FALSE(w.action(QStringLiteral("aBackup"))->isVisible());
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("bsPostgres"))->text(), QStringLiteral("Non connecté"));
    // The database name comes from the startup values, so it can be shown, in capitals, without a
    // connection.
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("bsDB"))->text(), QStringLiteral("ZELMO"));
    EXPECT_TRUE(interaction.questions.isEmpty());

    // A maintenance action says that the database is missing instead of failing.
    w.action(QStringLiteral("aCleanup"))->trigger();
    EXPECT_EQ(interaction.messages.size(), 1);
    // A toast would announce success; the single message is the only feedback allowed here.
    EXPECT_TRUE(interaction.toasts.empty());
}

TEST(MainWindowLayout, TabsAndWindowArrangements)
{
    test::RecordingInteraction interaction;
    StartupValues values;
    TDM dm(values, interaction);
    TFMain w(dm);
    w.resize(1000, 700);
    EXPECT_FALSE(ui::mainLogo().isNull());

    ui::MdiArea &area = *w.mdiArea();
    for (int i = 0; i < 2; ++i)
        area.addWindow(new QWidget);
    w.show();

    QAction *tabs = w.action(QStringLiteral("aToggleTabbedMDI"));
    EXPECT_FALSE(area.isTabbed());
    tabs->trigger();
    EXPECT_TRUE(area.isTabbed());
    EXPECT_TRUE(tabs->isChecked());
    tabs->trigger();
    EXPECT_FALSE(area.isTabbed());
    EXPECT_FALSE(tabs->isChecked());

    // Vertical tiling puts the windows side by side: equal tops, the first ending where the second
    // begins. QRect::right() is left + width - 1, so a window from 0 with width 500 ends at 499
    // and its neighbour starts at 500.
    w.action(QStringLiteral("aTileVertical"))->trigger();
    const QList<QMdiSubWindow *> windows = area.subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->geometry().top(), windows[1]->geometry().top());
    EXPECT_LT(windows[0]->geometry().right(), windows[1]->geometry().left() + 1);
    // The same two windows are now stacked: equal left edges, one above the other.
    w.action(QStringLiteral("aTileHorizontal"))->trigger();
    EXPECT_EQ(windows[0]->geometry().left(), windows[1]->geometry().left());
    EXPECT_LT(windows[0]->geometry().bottom(), windows[1]->geometry().top() + 1);
}

} // namespace
} // namespace zelmo
