/*
 * Checks that a grid's settings belong to fields and not to column numbers, and that its added
 * parts (group footers, group-by box, navigator, check boxes, fixed group rows, header filter
 * tags) agree with the rows shown. Most tests start from the five shared titles, set the grid up,
 * then read the result back through the grid, its models or child widgets found by object name.
 * Source row numbers, shown row numbers and the indexes of the grouped model are different things,
 * and the tests convert between them where needed.
 */
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/GroupByBox.h"
#include "appcore/ui/widgets/HeaderFilterTags.h"
#include "appcore/ui/widgets/HeaderStrip.h"
#include "grid_test_support.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::ui;

namespace
{

// The same titles with their columns in another order, as a new statement
// gives them.
void reorderColumns(MemoryRowSource &src)
{
    // The values are read out before setFields, while column numbers still mean the old order; the
    // new rows then list old columns 3, 2, 1, 0 to match the new fields.
    QVector<QVector<Variant>> rows;
    for (int r = 0; r < src.rowCount(); ++r)
        rows << QVector<Variant>{src.value(r, 3), src.value(r, 2), src.value(r, 1), src.value(r, 0)};
    src.setFields({{QStringLiteral("style"), Variant::Type::Text},
                   {QStringLiteral("montant"), Variant::Type::Currency},
                   {QStringLiteral("nom"), Variant::Type::Text},
                   {QStringLiteral("idtitre"), Variant::Type::Integer}});
    src.setRows(rows);
}

} // namespace

TEST(GridViewRebuild, FiltersSortGroupingAndTotalsFollowTheirFieldIntoANewResult)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    grid.setFilterText(QStringLiteral("nom"), QStringLiteral("ALPHA"));
    // Value filters compare the cells as text, hence "1" and "3" for an integer column. Both
    // filters keep the same two titles, Alpha and alphabet.
    grid.setColumnValueFilter(QStringLiteral("idtitre"), {QStringLiteral("1"), QStringLiteral("3")});
    grid.sortBy(QStringLiteral("montant"), Qt::DescendingOrder);
    grid.setFooterSummary(QStringLiteral("montant"), SummaryKind::Sum);
    grid.setGroupSummary(QStringLiteral("idtitre"), SummaryKind::Count);
    ASSERT_EQ(grid.visibleRowCount(), 2);

    reorderColumns(*src);
    // Taken in the new column order, so that the later setRows can reload the rows without
    // changing the fields.
    QVector<QVector<Variant>> rowsCopy;
    for (int r = 0; r < src->rowCount(); ++r)
        rowsCopy << QVector<Variant>{src->value(r, 0), src->value(r, 1), src->value(r, 2), src->value(r, 3)};
    const GridFilterCriteria kept = grid.filterCriteria();
    EXPECT_EQ(kept.texts, (QHash<QString, QString>{{QStringLiteral("nom"), QStringLiteral("ALPHA")}}));
    EXPECT_EQ(kept.values.value(QStringLiteral("idtitre")), QSet<QString>({"1", "3"}));
    EXPECT_EQ(grid.visibleRowCount(), 2);
    EXPECT_EQ(grid.sortField(), QStringLiteral("montant"));
    // The shown row is turned into a source row before reading. Descending amounts put Alpha
    // (10.5) ahead of alphabet (1).
    EXPECT_EQ(src->value(grid.visibleSourceRow(0), QStringLiteral("nom")).toString(),
              QStringLiteral("Alpha"));
    EXPECT_EQ(grid.footerSummary(QStringLiteral("montant")), SummaryKind::Sum);
    EXPECT_EQ(grid.footerSummary(QStringLiteral("style")), SummaryKind::None);
    // The footer adds up the filtered rows only: 10.5 + 1 = 11.5, where all five titles would give
    // 131.75.
    EXPECT_EQ(grid.footerValue(QStringLiteral("montant")).toString(), QStringLiteral("11.5"));
    EXPECT_EQ(grid.groupSummary(QStringLiteral("idtitre")), SummaryKind::Count);

    // The filter row's operator is the column's and follows it too.
    grid.setFilterOperator(QStringLiteral("nom"), GridFilterModel::FilterOperator::Equal);
    // "ALPHA" equals Alpha when case is ignored but not alphabet, so one row is left; BeginsWith
    // below takes both again.
    EXPECT_EQ(grid.visibleRowCount(), 1);
    src->setRows(rowsCopy);
    EXPECT_EQ(grid.filterCriteria().operators.value(QStringLiteral("nom")),
              GridFilterModel::FilterOperator::Equal);
    EXPECT_EQ(grid.visibleRowCount(), 1);
    grid.setFilterOperator(QStringLiteral("nom"), GridFilterModel::FilterOperator::BeginsWith);
    EXPECT_EQ(grid.visibleRowCount(), 2);
    grid.setFilterOperator(QStringLiteral("nom"), GridFilterModel::FilterOperator::Contains);

    // Criteria put back by name; a field the grid lacks is ignored.
    GridFilterCriteria other;
    other.texts.insert(QStringLiteral("absent"), QStringLiteral("x"));
    other.values.insert(QStringLiteral("style"), {QStringLiteral("csGrise")});
    grid.setFilterCriteria(other);
    // Only alphabet has the style csGrise. The new criteria replace the old ones instead of adding
    // to them: the earlier text on "nom" is gone, and the unknown field is not kept either.
    EXPECT_EQ(grid.visibleRowCount(), 1);
    EXPECT_TRUE(grid.filterCriteria().texts.isEmpty());
    // Each filter cell offers the column's list of values.
    grid.setFilterRowVisible(true);
    auto *valueList = grid.findChild<QAction *>(QStringLiteral("valueList"));
    ASSERT_NE(valueList, nullptr);
    EXPECT_EQ(valueList->toolTip(), QStringLiteral("Filtrer par valeur..."));

    // Cell hints repeat the shown text.
    EXPECT_FALSE(grid.gridModel()->index(0, 2).data(Qt::ToolTipRole).isValid());
    grid.setCellHints(true);
    EXPECT_EQ(grid.gridModel()->index(0, 2).data(Qt::ToolTipRole).toString(),
              grid.gridModel()->index(0, 2).data().toString());
}

// A footer line is one more child at the end of its group. It has to be told apart from data rows
// wherever rows are counted, selected or mapped to the source.
TEST(GridViewRebuild, GroupFooterLinesCarryTheGroupTotalsAndAreNoDataRows)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    // Checks the model's consistency at each change it signals and aborts on the first breach, so
    // it is attached before grouping and footers rebuild the rows.
    QAbstractItemModelTester tester(grid.groupModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.setGroupSummary(QStringLiteral("montant"), SummaryKind::Sum);
    grid.setGroupColumns({QStringLiteral("style")});
    grid.setGroupFootersVisible(true);
    GridGroupModel *g = grid.groupModel();
    QModelIndex empty; // the group of the three titles without a style
    // Group captions end up holding their row count, so "(3)" finds the group of Alpha, Gamma and
    // Delta without relying on the order of the groups.
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->index(r, 0).data().toString().contains(QStringLiteral("(3)")))
            empty = g->index(r, 0);
    ASSERT_TRUE(empty.isValid());
    // Three titles and the footer line, which is therefore row 3.
    ASSERT_EQ(g->rowCount(empty), 4);
    const QModelIndex footer = g->index(3, 2, empty);
    EXPECT_TRUE(g->isGroupFooterRow(footer));
    EXPECT_FALSE(g->isGroupRow(footer));
    EXPECT_EQ(g->flatRow(footer), -1);
    // 10.5 for Alpha and 100 for Delta; Gamma's null amount adds nothing.
    EXPECT_EQ(footer.data(GridModel::RawValueRole).value<Variant>().toString(), QStringLiteral("110.5"));
    EXPECT_FALSE(g->flags(footer) & Qt::ItemIsSelectable);
    EXPECT_EQ(grid.visibleSourceRows().size(), 5);

    // A right click on a footer line asks for the totals menu of its column.
    QSignalSpy spy(&grid, &GridView::groupFooterMenuRequested);
    grid.resize(600, 400);
    grid.show();
    // A row inside a collapsed group has no rectangle, so the groups are opened before asking for
    // the footer's place.
    grid.view()->expandAll();
    const QRect cell = grid.view()->visualRect(footer);
    ASSERT_TRUE(cell.isValid());
    emit grid.view()->customContextMenuRequested(cell.center());
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);

    grid.setGroupFootersVisible(false);
    // Without footers the three groups hold 3, 1 and 1 rows, the five titles again.
    EXPECT_EQ(g->rowCount(g->index(0, 0)) + g->rowCount(g->index(1, 0)) + g->rowCount(g->index(2, 0)), 5);
}

// One grid writes its layout and a second one, on the same source, reads it back. The settings go
// to a file in a temporary directory, so the user's own are left alone, and both calls must use
// the same key.
TEST(GridViewRebuild, TheGroupByBoxAndGroupFootersAreStoredWithTheLayout)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    grid.setGroupByBoxVisible(true);
    grid.setGroupFootersVisible(true);
    grid.setGroupColumns({QStringLiteral("style")});
    grid.saveLayout(settings, QStringLiteral("Software\\Qel\\Zelmo\\T\\vlist|A"));

    GridView other;
    other.setSource(src.get());
    other.restoreLayout(settings, QStringLiteral("Software\\Qel\\Zelmo\\T\\vlist|A"));
    EXPECT_TRUE(other.isGroupByBoxVisible());
    EXPECT_TRUE(other.groupFootersVisible());
    EXPECT_EQ(other.groupColumns(), QStringList({"style"}));

    // The box shows one button per grouping column; clicking it ungroups.
    QWidget *box = other.findChild<QWidget *>(QStringLiteral("GroupByBox"));
    ASSERT_NE(box, nullptr);
    QToolButton *styleButton = nullptr;
    for (QToolButton *b : box->findChildren<QToolButton *>())
        if (b->text() == QLatin1String("style"))
            styleButton = b;
    ASSERT_NE(styleButton, nullptr);
    styleButton->click();
    EXPECT_TRUE(other.groupColumns().isEmpty());

    // A header dropped on the box groups by its column; elsewhere it does not.
    other.resize(600, 400);
    other.show();
    auto *groupBox = qobject_cast<GroupByBox *>(box);
    ASSERT_NE(groupBox, nullptr);
    // The point is given in screen coordinates. Five pixels above and left of the box's corner is
    // outside and refused; the centre is accepted and groups by column 1, "nom".
    EXPECT_FALSE(groupBox->dropHeaderAt(1, box->mapToGlobal(QPoint(-5, -5))));
    EXPECT_TRUE(groupBox->dropHeaderAt(1, box->mapToGlobal(box->rect().center())));
    EXPECT_EQ(other.groupColumns(), QStringList({"nom"}));
}

// The text reads "position / shown rows", with 0 while no row is focused. Source row 2 is the
// third of five; once the filter leaves Alpha and alphabet, that same row is the second of two.
TEST(GridViewRebuild, TheNavigatorCountsTheGridsShownRowsWithoutADataset)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    GridNavigator nav;
    nav.setGrid(&grid);
    EXPECT_EQ(nav.infoText(), QStringLiteral("0 / 5"));
    grid.focusSourceRow(2);
    EXPECT_EQ(nav.infoText(), QStringLiteral("3 / 5"));
    grid.setFilterText(QStringLiteral("nom"), QStringLiteral("alpha"));
    EXPECT_EQ(nav.infoText(), QStringLiteral("2 / 2"));
}

TEST(GridViewRebuild, CheckBoxesSelectRowsGroupsAndEverything)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    grid.resize(600, 400);
    grid.show();
    grid.setCheckBoxSelection(true);
    QTreeView *view = grid.view();
    // The two calls name different columns, since a toggle acts on the whole row. With no sort,
    // filter or grouping, the view's rows are the source's rows.
    grid.toggleCheckBox(view->model()->index(1, 2));
    grid.toggleCheckBox(view->model()->index(3, 0));
    EXPECT_EQ(grid.selectedSourceRows(), QList<int>({1, 3}));
    grid.toggleCheckBox(view->model()->index(1, 0));
    EXPECT_EQ(grid.selectedSourceRows(), QList<int>({3}));

    // A group's box selects its rows; the header's box every row.
    grid.setGroupColumns({QStringLiteral("style")});
    QAbstractItemModel *g = view->model();
    QModelIndex empty;
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->index(r, 0).data().toString().contains(QStringLiteral("(3)")))
            empty = g->index(r, 0);
    ASSERT_TRUE(empty.isValid());
    grid.toggleCheckBox(empty);
    // Source rows 0, 3 and 4 are the titles without a style; the group row itself does not appear
    // in the list.
    EXPECT_EQ(grid.selectedSourceRows(), QList<int>({0, 3, 4}));
    auto *all = grid.findChild<QCheckBox *>(QStringLiteral("HeaderCheck"));
    ASSERT_NE(all, nullptr);
    // Clicked while some rows are selected, the header's box completes the selection; clicked
    // again, it clears it.
    all->click();
    EXPECT_EQ(grid.selectedSourceRows().size(), 5);
    all->click();
    EXPECT_TRUE(grid.selectedSourceRows().isEmpty());
}

TEST(GridViewRebuild, GroupRowsStayAtTheTopWhileTheirRowsScroll)
{
    auto src = std::make_unique<MemoryRowSource>(QVector<FieldDef>{
        {QStringLiteral("g"), Variant::Type::Text}, {QStringLiteral("n"), Variant::Type::Integer}});
    QVector<QVector<Variant>> rows;
    // 150 rows in each group are far more than the 300-pixel window shows, so scrolling to row 100
    // pushes the group's own row out of sight.
    for (int i = 0; i < 300; ++i)
        rows << QVector<Variant>{Variant(i < 150 ? QStringLiteral("A") : QStringLiteral("B")), Variant(i)};
    src->setRows(rows);
    GridView grid;
    grid.setSource(src.get());
    grid.resize(400, 300);
    grid.show();
    grid.setFixedGroupRows(true);
    grid.setGroupColumns({QStringLiteral("g")});
    EXPECT_TRUE(grid.fixedGroupTexts().isEmpty()); // the group row itself is on top
    grid.view()->scrollTo(grid.view()->model()->index(100, 0, grid.view()->model()->index(0, 0)),
                          QAbstractItemView::PositionAtTop);
    const QStringList texts = grid.fixedGroupTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("g : A"))) << texts.first().toStdString();
    auto *band = grid.findChild<QLabel *>(QStringLiteral("FixedGroupRows"));
    EXPECT_TRUE(band->isVisible());
    // The band takes its own room above the rows: the row scrolled to the top stays in sight.
    QApplication::processEvents();
    const QModelIndex top = grid.view()->indexAt(QPoint(1, 1));
    // Group A starts at n = 0, so its row 100 is the one with n = 100.
    EXPECT_EQ(top.siblingAtColumn(1).data().toInt(), 100);
    // Band and rows are both mapped to the grid's coordinates, as their own positions are relative
    // to different parents and could not be compared.
    const QRect bandOnGrid(band->mapTo(&grid, QPoint(0, 0)), band->size());
    const QRect rowsOnGrid(grid.view()->viewport()->mapTo(&grid, QPoint(0, 0)), grid.view()->viewport()->size());
    EXPECT_FALSE(bandOnGrid.intersects(rowsOnGrid));
}

// A tag is shown for the column under the pointer and for the column of the current cell. The two
// are kept apart, so losing one leaves the other's tag in place.
TEST(GridViewRebuild, HeaderFilterTagsShowOnThePointedAndTheFocusedColumn)
{
    auto src = std::make_unique<MemoryRowSource>(QVector<FieldDef>{{QStringLiteral("a"), Variant::Type::Text},
                                                                   {QStringLiteral("b"), Variant::Type::Text},
                                                                   {QStringLiteral("c"), Variant::Type::Text}});
    src->setRows({{Variant(QStringLiteral("x")), Variant(QStringLiteral("y")), Variant(QStringLiteral("z"))}});
    GridView grid;
    grid.setSource(src.get());
    grid.resize(600, 200);
    grid.show();
    grid.setHeaderFilterTags(true);
    HeaderFilterTags *tags = grid.headerFilterTags();
    ASSERT_NE(tags, nullptr);
    EXPECT_TRUE(tags->shownSections().isEmpty());

    QHeaderView *header = grid.view()->header();
    // Sends the move event straight to the header's viewport, with no button down, so the result
    // does not depend on where the real pointer is. The point lies 5 pixels inside the section's
    // left edge.
    const auto pointAt = [&](int section) {
        const QPoint pos(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QMouseEvent move(QEvent::MouseMove, pos, header->viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
    };
    pointAt(0);
    EXPECT_EQ(tags->shownSections(), QList<int>({0}));
    grid.view()->setCurrentIndex(grid.view()->model()->index(0, 2));
    EXPECT_EQ(tags->shownSections(), QList<int>({0, 2}));
    // The tag sits inside its own section, at its right end.
    QToolButton *tag = tags->tagOf(2);
    ASSERT_NE(tag, nullptr);
    EXPECT_GE(tag->x(), header->sectionViewportPosition(2));
    EXPECT_LE(tag->geometry().right(), header->sectionViewportPosition(2) + header->sectionSize(2));
    pointAt(2);
    EXPECT_EQ(tags->shownSections(), QList<int>({2})); // one tag where both meet
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(header->viewport(), &leave);
    // Leaving the header drops the pointed column only; column 2 keeps its tag because it still
    // holds the current cell.
    EXPECT_EQ(tags->shownSections(), QList<int>({2}));
    // Hidden again with the grid's option.
    grid.setHeaderFilterTags(false);
    // With the option off there is no tags object at all, so callers have to test the pointer.
    EXPECT_EQ(grid.headerFilterTags(), nullptr);
}
