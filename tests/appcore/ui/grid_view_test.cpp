/*
 * Drives the grid widget, its row models and the drop-target interface against small in-memory row
 * sources. Each test hands a source to a GridView, changes either the grid or the source, and
 * reads the outcome back as cell data, totals, source row numbers, stored settings or dragged
 * rows. Several tests share the five rows of makeTitleRows, whose amounts are 10.50, 20.25, 1.00,
 * null and 100.00, so editing those rows moves many expected figures. Source row numbers start at
 * 0 while the idtitre keys start at 1, which is why row 4 carries key 5.
 */
#include "appcore/ui/widgets/DropTarget.h"
#include "appcore/ui/widgets/GridView.h"
#include "grid_test_support.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::ui;

namespace
{

// Takes amounts with a decimal point, although the grid prints them with a comma. The argument has
// to be a valid amount, because the parse result is dereferenced directly.
Money money(const char *t)
{
    return *Money::parse(t);
}

} // namespace

// There is no EXPECT here because a tester in Fatal mode aborts the process at the first
// inconsistent index or signal. The testers must be attached before the changes, since they check
// signals as they arrive.
TEST(GridView, ModelsPassTheItemModelTesterThroughChanges)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    QAbstractItemModelTester t1(grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t2(grid.filterModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester t3(grid.groupModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Filter, grouping, group sum and sort are all switched on before the source changes, so every
    // append, edit and removal has to be mapped through all of them at once.
    grid.setFilterText(QStringLiteral("nom"), QStringLiteral("a"));
    grid.setGroupColumns({QStringLiteral("style")});
    grid.setGroupSummary(QStringLiteral("montant"), SummaryKind::Sum);
    grid.sortBy(QStringLiteral("montant"), Qt::DescendingOrder);
    // "Zeta" contains an "a", so the new row passes the filter and has to be inserted into a group
    // instead of being dropped on the way.
    src->appendRow({Variant(6), Variant("Zeta"), Variant(money("3")), Variant("")});
    src->setValue(0, 1, Variant("Alpha bis"));
    src->removeRow(1);
    // Removing the grouping turns the tree back into a flat list while rows are still present;
    // emptying the source afterwards covers the step down to no rows.
    grid.setGroupColumns({});
    src->setRows({});
}

TEST(GridView, CellsShowFormatsStylesAndLookups)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    GridModel *m = grid.gridModel();
    // From here the text in the style column decides the font and colour of the whole row: cells
    // in the nom and idtitre columns are checked below, not the style cell itself.
    grid.gridModel()->setRowStyleColumn(QStringLiteral("style"));
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("10,50 €"));
    EXPECT_EQ(m->index(3, 2).data().toString(), QString());
    EXPECT_TRUE(m->index(1, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(m->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(m->index(2, 0).data(Qt::FontRole).value<QFont>().italic());
    // A row without a style returns no font at all, which leaves the view's own font in force. A
    // default QFont would be a valid value and fail this check.
    EXPECT_FALSE(m->index(0, 0).data(Qt::FontRole).isValid());

    QWidget parent;
    QLabel version(&parent);
    applyTextStyle(&version, textStyleFromName(QStringLiteral("cxsnewversion")));
    EXPECT_TRUE(version.font().bold());
    EXPECT_EQ(version.palette().color(QPalette::WindowText), QColor(Qt::red));
    // The same label is used again to show that None takes back what the earlier style set, as a
    // label may change from one style to another during its life.
    applyTextStyle(&version, TextStyle::None);
    EXPECT_FALSE(version.font().bold());

    MemoryRowSource names(
        {{QStringLiteral("id"), Variant::Type::Integer}, {QStringLiteral("nom"), Variant::Type::Text}});
    names.setRows({{Variant(3), Variant("Trois")}});
    LookupList lookup(&names, QStringLiteral("id"), {QStringLiteral("nom")});
    // With a lookup set, the cell shows the text found for its key. Row 2 holds key 3 and shows
    // "Trois"; row 0 holds key 1, which has no lookup row, and shows an empty text instead of the
    // bare number.
    m->setLookup(QStringLiteral("idtitre"), &lookup);
    EXPECT_EQ(m->index(2, 0).data().toString(), QStringLiteral("Trois"));
    EXPECT_EQ(m->index(0, 0).data().toString(), QString());
    // The raw value stays the key.
    EXPECT_EQ(m->index(2, 0).data(GridModel::RawValueRole).value<Variant>(), Variant(3));
}

// Each step narrows or changes the rows and reads the totals again without asking for a
// recalculation, so the footer has to follow by itself.
TEST(GridView, FooterTotalsFollowTheFilter)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    grid.setFooterVisible(true);
    grid.setFooterSummary(QStringLiteral("montant"), SummaryKind::Sum);
    grid.setFooterSummary(QStringLiteral("idtitre"), SummaryKind::Count);
    grid.setFooterSummary(QStringLiteral("nom"), SummaryKind::Max);
    // The null amount adds nothing: 10.50 + 20.25 + 1.00 + 100.00 = 131.75. The count below is
    // still 5, because it counts idtitre, which is filled in every row.
    EXPECT_EQ(grid.footerValue(QStringLiteral("montant")), Variant(money("131.75")));
    EXPECT_EQ(grid.footerText(QStringLiteral("montant")), QStringLiteral("131,75 €"));
    EXPECT_EQ(grid.footerValue(QStringLiteral("idtitre")).toInt64(), 5);

    // The filter row matches anywhere in the text, case ignored.
    grid.setFilterText(QStringLiteral("nom"), QStringLiteral("ALPHA"));
    EXPECT_EQ(grid.visibleRowCount(), 2);
    // Rows 0 and 2 remain, giving 10.50 + 1.00 = 11.50. Max works on text as well and picks
    // "alphabet", the longer of the two names that start alike.
    EXPECT_EQ(grid.footerValue(QStringLiteral("montant")), Variant(money("11.50")));
    EXPECT_EQ(grid.footerValue(QStringLiteral("idtitre")).toInt64(), 2);
    EXPECT_EQ(grid.footerValue(QStringLiteral("nom")), Variant("alphabet"));

    // The column value filter combines with it.
    grid.setColumnValueFilter(QStringLiteral("montant"), {QStringLiteral("1,00 €")});
    EXPECT_EQ(grid.footerValue(QStringLiteral("montant")), Variant(money("1.00")));
    // The list of choices still offers 10,50 € although the column's own filter hides that row;
    // otherwise a user could not tick it again. The name filter does count, so 20,25 € and 100,00
    // € are absent.
    EXPECT_EQ(grid.filterModel()->distinctValues(2),
              QStringList({QStringLiteral("1,00 €"), QStringLiteral("10,50 €")}));

    // A change of the data moves the totals too.
    grid.clearFilters();
    // Row 4 drops from 100.00 to 0.25, so the total becomes 10.50 + 20.25 + 1.00 + 0.25 = 32.00.
    src->setValue(4, 2, Variant(money("0.25")));
    EXPECT_EQ(grid.footerValue(QStringLiteral("montant")), Variant(money("32.00")));
    // Runs the events queued by the changes while the grid and its rows still exist, so that
    // delayed work is exercised too.
    QApplication::processEvents();
}

TEST(GridView, SortsByRawValuesAndGroupsWithGroupTotals)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    grid.sortBy(QStringLiteral("montant"), Qt::DescendingOrder);
    EXPECT_EQ(grid.visibleSourceRow(0), 4); // 100 before 20.25, not by text
    EXPECT_EQ(grid.visibleSourceRow(4), 3); // the null amount last
    EXPECT_EQ(grid.sortField(), QStringLiteral("montant"));

    // Clearing the style of row 2 leaves two groups: rows 0, 2, 3 and 4 without a style, and row 1
    // alone.
    src->setValue(2, 3, Variant("")); // alphabet joins the plain group
    grid.setGroupColumns({QStringLiteral("style")});
    grid.setGroupSummary(QStringLiteral("montant"), SummaryKind::Sum);
    GridGroupModel *g = grid.groupModel();
    ASSERT_EQ(g->rowCount(), 2);
    const QModelIndex plain = g->index(0, 0);
    EXPECT_TRUE(g->isGroupRow(plain));
    EXPECT_EQ(g->rowCount(plain), 4);
    // The sum is 10.50 + 1.00 + 100.00 = 111.50, the null amount of row 3 being skipped. Column 2
    // is montant, the column the summary was set on.
    EXPECT_EQ(g->groupValue(plain, 2), Variant(money("111.50")));
    // A child index must lead back to its group row, even when taken from a column other than the
    // first; tree views depend on this.
    EXPECT_EQ(g->index(0, 2, plain).parent(), plain);
    EXPECT_EQ(g->groupValue(g->index(1, 0), 2), Variant(money("20.25")));
    // Inside a group the rows keep the sort.
    EXPECT_EQ(grid.visibleSourceRow(0), 4);
    // Only data rows are counted and numbered here; the two group rows are left out.
    EXPECT_EQ(grid.visibleRowCount(), 5);
}

// One grid saves its layout and is destroyed, then a second grid on the same source restores it.
// Nothing can survive in the widget, so each value checked at the end has come through the
// settings file.
TEST(GridView, StoredLayoutComesBackAfterTheWindowIsRecreated)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
    const QString key = QStringLiteral("Software\\Qel\\Zelmo\\ListeTitres\\vlist|Défaut");
    auto src = test::makeTitleRows();
    {
        GridView grid;
        grid.setSource(src.get());
        grid.moveColumn(QStringLiteral("montant"), 0);
        grid.setColumnHidden(QStringLiteral("style"), true);
        grid.setColumnWidth(QStringLiteral("nom"), 173);
        grid.sortBy(QStringLiteral("nom"), Qt::DescendingOrder);
        grid.setFooterVisible(true);
        grid.setFooterSummary(QStringLiteral("montant"), SummaryKind::Sum);
        grid.setGroupSummary(QStringLiteral("idtitre"), SummaryKind::Count);
        grid.setGroupColumns({QStringLiteral("style")});
        grid.setFilterRowVisible(true);
        grid.saveLayout(settings, key);
    }
    // The leading parts of the key are dropped when it is turned into a settings path, and the
    // remaining backslashes become group separators. The "|" and the accented name stay as they
    // are.
    EXPECT_TRUE(settings.childGroups().contains(QStringLiteral("ListeTitres")));
    EXPECT_EQ(settings.value(QStringLiteral("ListeTitres/vlist|Défaut/ViewFilterBox")).toInt(), 1);

    GridView again;
    again.setSource(src.get());
    // An unknown layout name has to be reported as false, so the caller can tell that nothing was
    // stored under it.
    EXPECT_FALSE(
        again.restoreLayout(settings, QStringLiteral("Software\\Qel\\Zelmo\\ListeTitres\\vlist|Autre")));
    ASSERT_TRUE(again.restoreLayout(settings, key));
    // The list holds source column numbers in display order: montant (2) was moved to the front,
    // idtitre (0) and nom (1) follow, and the hidden style column (3) is left out.
    EXPECT_EQ(again.visibleColumns(), QList<int>({2, 0, 1}));
    EXPECT_TRUE(again.isColumnHidden(QStringLiteral("style")));
    EXPECT_EQ(again.columnWidth(QStringLiteral("nom")), 173);
    EXPECT_EQ(again.sortField(), QStringLiteral("nom"));
    EXPECT_EQ(again.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(again.footerSummary(QStringLiteral("montant")), SummaryKind::Sum);
    EXPECT_TRUE(again.isFooterVisible());
    EXPECT_EQ(again.groupColumns(), QStringList({QStringLiteral("style")}));
    EXPECT_EQ(again.groupSummary(QStringLiteral("idtitre")), SummaryKind::Count);
    EXPECT_TRUE(again.isFilterRowVisible());
}

namespace
{

// Is both the widget that receives the Qt events and the target that judges the rows. It takes
// only rows that have an idtitre column and keeps a copy of each drop for the checks.
class RecordingDropTarget final : public QWidget, public DropTarget
{
public:
    bool acceptsRows(const DraggedRows &rows) const override
    {
        return rows.hasColumn(QStringLiteral("idtitre"));
    }
    void dropRows(const DraggedRows &rows) override { received.push_back(rows); }
    std::vector<DraggedRows> received;
};

// Plays the two events of a drop directly, without a mouse or a running drag. As in a real drag,
// the drop is sent only if the enter event was accepted; false means refused at either stage. The
// mime data stays with the caller.
bool sendDrop(QWidget *target, QMimeData *mime)
{
    const QPoint pos(5, 5);
    QDragEnterEvent enter(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

TEST(GridView, DragCarriesSelectedKeysAndColumnNamesToADropTarget)
{
    auto src = test::makeTitleRows();
    GridView grid;
    grid.setSource(src.get());
    grid.sortBy(QStringLiteral("idtitre"), Qt::DescendingOrder);
    // The rows are selected as 3 then 1, under a descending sort on the key. The payload must
    // follow the sort, so key 4 comes before key 2.
    grid.selectSourceRows({3, 1});

    RecordingDropTarget target;
    installDropTarget(&target, &target);
    std::unique_ptr<QMimeData> mime(grid.dragMimeData());
    ASSERT_TRUE(sendDrop(&target, mime.get()));
    ASSERT_EQ(target.received.size(), 1u);
    const DraggedRows &rows = target.received.front();
    EXPECT_TRUE(rows.hasColumn(QStringLiteral("idtitre")));
    // Candidates are tried in the order given; idsupport is not a column of these rows, so the
    // second name is returned.
    EXPECT_EQ(rows.firstColumnOf({QStringLiteral("idsupport"), QStringLiteral("idtitre")}),
              QStringLiteral("idtitre"));
    EXPECT_EQ(rows.keys(QStringLiteral("idtitre")), QVector<qint64>({4, 2})); // view order
    EXPECT_EQ(rows.value(0, QStringLiteral("montant")), Variant::null());
    EXPECT_EQ(rows.value(1, QStringLiteral("montant")), Variant(money("20.25")));

    // Nothing selected: the focused row travels alone.
    grid.selectSourceRows({});
    grid.focusSourceRow(4);
    // Clearing the selection through the selection model keeps the current index, which leaves a
    // focused row with nothing selected.
    grid.view()->selectionModel()->clearSelection();
    EXPECT_EQ(grid.draggedRows().keys(QStringLiteral("idtitre")), QVector<qint64>({5}));

    // Rows without the key the target wants are refused.
    MemoryRowSource other({{QStringLiteral("idsupport"), Variant::Type::Integer}});
    other.setRows({{Variant(9)}});
    GridView supports;
    supports.setSource(&other);
    supports.selectSourceRows({0});
    std::unique_ptr<QMimeData> refused(supports.dragMimeData());
    EXPECT_FALSE(sendDrop(&target, refused.get()));
    // The count is still 1, so the refusal happened before dropRows was reached.
    EXPECT_EQ(target.received.size(), 1u);
}

// Walks the delegate through an edit by hand: create the editor, load it, choose an entry, write
// it back. The lookup and both sources are declared before the grid and so outlive it.
TEST(GridView, LookupColumnsAreEditedWithADropDownOfTheLookupRows)
{
    MemoryRowSource projects(
        {{QStringLiteral("idprojet"), Variant::Type::Integer}, {QStringLiteral("nom"), Variant::Type::Text}});
    projects.setRows({{Variant(10), Variant("Projet A")}, {Variant(20), Variant("Projet B")}});
    MemoryRowSource titles({{QStringLiteral("idtitre"), Variant::Type::Integer, {}, true},
                            {QStringLiteral("idprojet"), Variant::Type::Integer}});
    titles.setRows({{Variant(1), Variant(10)}, {Variant(2), Variant::null()}});
    LookupList lookup(&projects, QStringLiteral("idprojet"), {QStringLiteral("nom")});
    GridView grid;
    grid.setSource(&titles);
    grid.gridModel()->setLookup(QStringLiteral("idprojet"), &lookup);
    // Row 1 has no project yet, which makes it the case for the empty entry. The index belongs to
    // the filter model, so the write has to pass through it to reach the source.
    const QModelIndex cell = grid.filterModel()->index(1, 1);
    EXPECT_TRUE(cell.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.filterModel()->index(1, 0).flags() & Qt::ItemIsEditable);

    QAbstractItemDelegate *delegate = grid.view()->itemDelegate();
    std::unique_ptr<QWidget> editor(
        delegate->createEditor(grid.view()->viewport(), QStyleOptionViewItem(), cell));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3); // "no value" first
    delegate->setEditorData(combo, cell);
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Projet B")));
    // The combo shows names but the key is stored: "Projet B" writes 20 into the source, and the
    // cell turns 20 back into the name.
    delegate->setModelData(combo, grid.filterModel(), cell);
    EXPECT_EQ(titles.value(1, 1), Variant(20));
    EXPECT_EQ(cell.data().toString(), QStringLiteral("Projet B"));
}

TEST(GridView, BooleansShowAsCheckBoxesAndFilterAsOuiNon)
{
    MemoryRowSource rows({{QStringLiteral("idsupport"), Variant::Type::Integer, {}, true},
                          {QStringLiteral("iscoffret"), Variant::Type::Boolean}});
    rows.setRows({{Variant(1), Variant(true)}, {Variant(2), Variant(false)}, {Variant(3), Variant::null()}});
    GridView grid;
    grid.setSource(&rows);
    GridModel *m = grid.gridModel();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(m->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m->index(2, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked); // null shown unchecked
    // No display text is returned, as the view would otherwise draw a word beside the check box.
    EXPECT_FALSE(m->index(0, 1).data(Qt::DisplayRole).isValid());
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(m->setData(m->index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(rows.value(1, 1), Variant(true));
    // The filter goes by the words "Oui" and "Non" even though the cells show none. Row 1 was just
    // ticked, so rows 0 and 1 match; the null in row 2 looks unchecked but does not count as
    // "Oui".
    grid.setColumnValueFilter(QStringLiteral("iscoffret"), {QStringLiteral("Oui")});
    EXPECT_EQ(grid.visibleSourceRows(), QList<int>({0, 1}));
}
