// A grouped grid's group rows show their whole caption, and a header
// dragged onto the group-by box groups by its column without leaving the
// dragged section drawn on the header.
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/GroupByBox.h"
#include "grid_test_support.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::ui;

namespace
{

// Pixels of `rect` in `image` darker than mid-grey (text).
int darkPixels(const QImage &image, const QRect &rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 110)
                ++n;
    return n;
}

} // namespace

TEST(GridGroupRows, TheCaptionRunsOverTheEmptyCellsAfterIt)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    grid.resize(700, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTreeView *view = grid.view();
    // The caption's own column is narrow, as a key column is.
    view->header()->resizeSection(0, 40);
    grid.setGroupColumns({QStringLiteral("style")});
    QCoreApplication::processEvents();
    GridGroupModel *g = grid.groupModel();
    const QModelIndex group = g->index(1, 0);
    ASSERT_TRUE(g->isGroupRow(group));
    EXPECT_TRUE(group.data().toString().startsWith(QStringLiteral("style : ")));
    // The name column of the group row shows nothing of its own: the
    // caption is drawn there.
    const QRect nameCell = view->visualRect(group.siblingAtColumn(1));
    ASSERT_TRUE(nameCell.isValid());
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_GT(darkPixels(shot, nameCell.adjusted(0, 2, 0, -2)), 10);
    // A data row's empty cell stays empty.
    const QModelIndex data = g->index(0, 1, group);
    EXPECT_FALSE(g->isGroupRow(data));
}

TEST(GridGroupRows, AHeaderDraggedToTheGroupBoxGroupsAndIsNotLeftDrawn)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    grid.setGroupByBoxVisible(true);
    grid.resize(700, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *header = grid.view()->header();
    QWidget *strip = header->viewport();
    auto *box = grid.findChild<GroupByBox *>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    const int column = 1; // "nom"
    const int before = header->visualIndex(column);
    const QPoint press(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    const QPoint overBox = strip->mapFromGlobal(box->mapToGlobal(box->rect().center()));
    QTest::mousePress(strip, Qt::LeftButton, {}, press);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(strip, press + (overBox - press) * step / 4);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, overBox);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.groupColumns(), QStringList{QStringLiteral("nom")});
    EXPECT_EQ(header->visualIndex(column), before);
    for (QLabel *indicator : strip->findChildren<QLabel *>())
        EXPECT_FALSE(indicator->isVisible()) << "the dragged section is still drawn";
}
