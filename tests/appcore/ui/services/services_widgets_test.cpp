/*
 * Checks the helpers that open windows in an MDI area, and two that dress up editors and list
 * frames. Opening goes two ways: OpenSingleInstanceForm looks for a window of the wanted class and
 * may reuse it, while OpenCardForField goes through an opener registered under a field name and
 * makes a new card. The registered opener lives outside the test, so the test that adds one also
 * clears it.
 */
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/services/CardWindows.h"
#include "appcore/ui/services/EditButtons.h"
#include "appcore/ui/services/SingleInstanceForm.h"
#include "appcore/ui/services/SmartListFrameSetup.h"
#include "appcore/ui/widgets/MdiArea.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::ui;

TEST(SingleInstanceFormTest, ASecondOpenBringsTheFirstWindowBackUnlessMultipleAreAllowed)
{
    MdiArea area;
    area.setTabbed(true);
    area.resize(800, 600);
    area.show();

    QTextEdit *first = OpenSingleInstanceForm<QTextEdit>(area, false);
    // QPlainTextEdit does not derive from QTextEdit, so neither window counts as an instance of
    // the other and the area ends up with two.
    QPlainTextEdit *other = OpenSingleInstanceForm<QPlainTextEdit>(area, false);
    EXPECT_EQ(area.activeSubWindow()->widget(), other);
    EXPECT_EQ(OpenSingleInstanceForm<QTextEdit>(area, false), first);
    EXPECT_EQ(area.activeSubWindow()->widget(), first);
    EXPECT_EQ(area.subWindowList().size(), 2);

    // With multiple windows allowed the existing editor is not reused, and the count goes from 2
    // to 3.
    QTextEdit *second = OpenSingleInstanceForm<QTextEdit>(area, true);
    EXPECT_NE(second, first);
    EXPECT_EQ(area.subWindowList().size(), 3);
    EXPECT_EQ(area.activeSubWindow()->widget(), second);
}

TEST(SingleInstanceFormTest, AWindowOfADerivedClassCounts)
{
    MdiArea area;
    area.show();
    QTextBrowser *browser = OpenSingleInstanceForm<QTextBrowser>(area, false);
    // QTextBrowser derives from QTextEdit, so the search for an editor finds the browser and
    // returns it instead of opening a second window.
    EXPECT_EQ(OpenSingleInstanceForm<QTextEdit>(area, false), browser);
    EXPECT_EQ(area.subWindowList().size(), 1);
}

TEST(SingleInstanceFormTest, TheConfigurationFlagCountsNullAsFalse)
{
    // A null or unset configuration value reads as false, so multiple windows have to be switched
    // on explicitly.
    EXPECT_FALSE(listMultiInstances(Variant::null()));
    EXPECT_FALSE(listMultiInstances(Variant()));
    EXPECT_FALSE(listMultiInstances(false));
    EXPECT_TRUE(listMultiInstances(true));
}

TEST(CardWindowsTest, EveryOpenMakesANewCardWithTheKey)
{
    MdiArea area;
    area.show();
    registerCardWindow(QStringLiteral("idvente"), area,
                       [](int key) { return new QLabel(QStringLiteral("vente %1").arg(key)); });
    // The upper case name finds the opener registered in lower case. Two opens with key 12 give
    // two cards and the null key gives none, so 2 windows are expected.
    OpenCardForField(QStringLiteral("IDVENTE"), 12);
    OpenCardForField(QStringLiteral("idvente"), 12);
    OpenCardForField(QStringLiteral("idvente"), Variant::null());
    ASSERT_EQ(area.subWindowList().size(), 2);
    EXPECT_EQ(qobject_cast<QLabel *>(area.activeSubWindow()->widget())->text(), QStringLiteral("vente 12"));
    // Replaces the opener with an empty one, because the area it was registered with is destroyed
    // at the end of this test.
    registerCardOpener(QStringLiteral("idvente"), {});
}

TEST(EditButtonsTest, ACaptionIsAddedOnceAndTheLastHandlerServesAllButtons)
{
    QLineEdit editor;
    QStringList clicks;
    AddEditButton(&editor, QIcon(), QStringLiteral("Logo"),
                  [&](QLineEdit *, int b) { clicks << QStringLiteral("a%1").arg(b); });
    // The caption Logo exists already, so this adds no second action but still replaces the
    // handler. The third call replaces it again, which is why the clicks read b0 and b1, with no a
    // or x.
    AddEditButton(&editor, QIcon(), QStringLiteral("Logo"),
                  [&](QLineEdit *, int b) { clicks << QStringLiteral("x%1").arg(b); });
    AddEditButton(&editor, QIcon(), QStringLiteral("Effacer"), [&](QLineEdit *e, int b) {
        // The question mark would show up in the result if the handler were given another editor
        // than the one clicked.
        clicks << QStringLiteral("b%1").arg(b) + (e == &editor ? "" : "?");
    });
    const QList<QAction *> actions = editor.actions();
    ASSERT_EQ(actions.size(), 2);
    actions[0]->trigger();
    actions[1]->trigger();
    EXPECT_EQ(clicks, (QStringList{QStringLiteral("b0"), QStringLiteral("b1")}));
}

TEST(SmartListFrameSetupTest, BothButtonsGetAPicture)
{
    QToolButton customize;
    QToolButton exportList;
    SetupSmartListFrame(&customize, &exportList);
    EXPECT_FALSE(customize.icon().isNull());
    EXPECT_FALSE(exportList.icon().isNull());
    // Null buttons are accepted; the check is simply that the call returns.
    SetupSmartListFrame(nullptr, nullptr);
}
