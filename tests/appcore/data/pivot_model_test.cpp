/*
 * Builds a pivot over five sales rows held in memory and checks cell sums, field placement and
 * which columns are shown. Sales fills the row source, attaches it to the model and syncs, and the
 * fields then wait in the filter area until a test moves them to rows, columns or data. Expected
 * figures are computed by hand from those five rows, so changing a row changes the sums in the
 * first test and the column counts in the last. Fields are looked up by name at the point of use,
 * because their positions can shift after a sync.
 */
#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/PivotModel.h"
#include "tests/support/QStringPrinter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

struct Sales {
    // Declared before the pivot, so it is destroyed after it: the pivot keeps using this source
    // through the pointer given to setSource.
    MemoryRowSource rows{{{QStringLiteral("region"), Variant::Type::Text},
                          {QStringLiteral("produit"), Variant::Type::Text},
                          {QStringLiteral("annee"), Variant::Type::Integer},
                          {QStringLiteral("qte"), Variant::Type::Integer}}};
    PivotModel pivot;

    Sales()
    {
        // The quantities are 1, 2, 4, 8 and 16, so a sum tells exactly which rows went into it: 6
        // can only be the second and third rows.
        rows.setRows({{QStringLiteral("Nord"), QStringLiteral("A"), 2023, 1},
                      {QStringLiteral("Nord"), QStringLiteral("B"), 2024, 2},
                      {QStringLiteral("nord"), QStringLiteral("A"), 2024, 4},
                      {QStringLiteral("Sud"), QStringLiteral("A"), 2023, 8},
                      {QStringLiteral("Sud"), Variant::null(), 2024, 16}});
        pivot.setSource(&rows);
        pivot.syncWithSource();
    }
    int at(const char *name) const { return pivot.fieldIndex(QString::fromLatin1(name)); }
    // Walks down from the row root, one group text per level. An empty path gives the root and an
    // unknown text gives nullptr. The match is case sensitive, so a merged group must be asked for
    // in the spelling it shows.
    const PivotModel::Node *row(const QStringList &path) const
    {
        const PivotModel::Node *n = &pivot.rowRoot();
        for (const QString &text : path) {
            const PivotModel::Node *next = nullptr;
            for (const auto &c : n->children)
                if (c->text == text)
                    next = c.get();
            if (!next)
                return nullptr;
            n = next;
        }
        return n;
    }
};

} // namespace

TEST(PivotModel, CellsHoldEveryLevelOfBothAxes)
{
    Sales s;
    // New columns arrive in the filter area, in result order.
    ASSERT_EQ(s.pivot.fields().size(), 4);
    for (const PivotField &f : s.pivot.fields())
        EXPECT_EQ(f.area, PivotArea::Filter);
    QSignalSpy computed(&s.pivot, &PivotModel::computed);
    // Without this bracket each move could trigger its own computation; the spy below expects a
    // single one after the four moves.
    s.pivot.beginUpdate();
    s.pivot.moveField(s.at("region"), PivotArea::Row);
    s.pivot.moveField(s.at("produit"), PivotArea::Row);
    s.pivot.moveField(s.at("annee"), PivotArea::Column);
    s.pivot.moveField(s.at("qte"), PivotArea::Data);
    s.pivot.endUpdate();
    EXPECT_EQ(computed.count(), 1); // once for the whole change

    const auto columns = s.pivot.visibleColumns();
    ASSERT_EQ(columns.size(), 3); // 2023, 2024, grand total
    EXPECT_EQ(columns[0]->text, QStringLiteral("2023"));
    EXPECT_EQ(columns[2], &s.pivot.columnRoot());
    // Groups are compared without case ("Nord" and "nord" are one group).
    const PivotModel::Node *nord = s.row({"Nord"});
    ASSERT_TRUE(nord);
    EXPECT_EQ(s.pivot.rowRoot().children.size(), 2u);
    // Nord in 2024 takes 2 from "Nord" and 4 from "nord", and the column root on the next line
    // adds the 1 of 2023, giving 7.
    EXPECT_EQ(s.pivot.cell(*nord, *columns[1], 0).toInt64(), 6);
    EXPECT_EQ(s.pivot.cell(*nord, s.pivot.columnRoot(), 0).toInt64(), 7);
    EXPECT_EQ(s.pivot.cell(*s.row({"Nord", "A"}), s.pivot.columnRoot(), 0).toInt64(), 5);
    EXPECT_EQ(s.pivot.cell(s.pivot.rowRoot(), s.pivot.columnRoot(), 0).toInt64(), 31);
    // No row has Nord, B and 2023, and such a cell is null rather than 0.
    EXPECT_TRUE(s.pivot.cell(*s.row({"Nord", "B"}), *columns[0], 0).isNull());
    // A Null value is a group of its own, first.
    EXPECT_EQ(s.row({"Sud"})->children.front()->text, QString());

    // Left-out values drop their rows from every cell.
    s.pivot.setFieldExcluded(s.at("annee"), {QStringLiteral("2024")});
    // With 2024 left out, 1 and 8 remain. The excluded year still appears in distinctValues, so a
    // user can bring it back.
    EXPECT_EQ(s.pivot.cell(s.pivot.rowRoot(), s.pivot.columnRoot(), 0).toInt64(), 9);
    EXPECT_EQ(s.pivot.distinctValues(s.at("annee")), QStringList({"2023", "2024"}));
}

TEST(PivotModel, SyncKeepsTheArrangementAndFollowsTheColumns)
{
    Sales s;
    s.pivot.moveField(s.at("produit"), PivotArea::Row);
    s.pivot.moveField(s.at("region"), PivotArea::Row, 0); // before produit
    EXPECT_EQ(s.pivot.areaFields(PivotArea::Row), QList<int>({s.at("region"), s.at("produit")}));
    s.rows.setFields({{QStringLiteral("produit"), Variant::Type::Text},
                      {QStringLiteral("montant"), Variant::Type::Currency}});
    // The argument gives visibility by field name. The sync drops the vanished columns, keeps
    // produit in the row area and puts the new montant in the filter area, hidden.
    s.pivot.syncWithSource({{QStringLiteral("montant"), false}});
    ASSERT_EQ(s.pivot.fields().size(), 2);
    EXPECT_EQ(s.pivot.fields()[s.at("produit")].area, PivotArea::Row);
    EXPECT_EQ(s.pivot.fields()[s.at("montant")].area, PivotArea::Filter);
    EXPECT_FALSE(s.pivot.fields()[s.at("montant")].visible);
    s.rows.setFields({});
    s.pivot.syncWithSource();
    EXPECT_TRUE(s.pivot.fields().isEmpty());
}

TEST(PivotModel, CollapsedColumnLevelsAndTotals)
{
    Sales s;
    s.pivot.beginUpdate();
    s.pivot.moveField(s.at("region"), PivotArea::Column);
    s.pivot.moveField(s.at("produit"), PivotArea::Column);
    s.pivot.moveField(s.at("qte"), PivotArea::Data);
    s.pivot.endUpdate();
    // Nord(A, B, total), Sud(-, A, total), grand total.
    EXPECT_EQ(s.pivot.visibleColumns().size(), 7);
    // Drops the subtotals of Nord and Sud but keeps the grand total: 7 - 2 = 5.
    s.pivot.setShowTotals(false);
    EXPECT_EQ(s.pivot.visibleColumns().size(), 5);
    // Level 0 is region, the outer level. Collapsed, Nord and Sud take one column each beside the
    // grand total, even with subtotals switched off.
    s.pivot.setColumnLevelExpanded(0, false);
    EXPECT_EQ(s.pivot.visibleColumns().size(), 3);
    s.pivot.setShowGrandTotals(false);
    EXPECT_EQ(s.pivot.visibleColumns().size(), 2);
}
