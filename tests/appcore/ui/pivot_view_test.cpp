// The pivot's item model under QAbstractItemModelTester while the user
// places fields, hides totals, leaves values out, opens and closes groups
// and the rows underneath change.
#include "appcore/ui/widgets/PivotView.h"
#include "grid_test_support.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::ui;

TEST(PivotView, ItemModelPassesTheItemModelTesterThroughChanges)
{
    auto src = test::makeTitleRows();
    PivotView pivot;
    pivot.setSource(src.get());
    pivot.syncFields();
    // The tester listens to the model's signals from here on and, in Fatal mode, aborts the run at
    // the first inconsistency. It has to exist before the first change, which is why so many steps
    // below need no expectation of their own.
    QAbstractItemModelTester tester(pivot.view()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    PivotModel *pm = pivot.model();
    pm->beginUpdate();
    pm->moveField(pm->fieldIndex(QStringLiteral("style")), PivotArea::Row);
    pm->moveField(pm->fieldIndex(QStringLiteral("nom")), PivotArea::Row);
    pm->moveField(pm->fieldIndex(QStringLiteral("idtitre")), PivotArea::Column);
    pm->moveField(pm->fieldIndex(QStringLiteral("montant")), PivotArea::Data);
    pm->endUpdate();
    QAbstractItemModel *items = pivot.view()->model();
    // An ASSERT, because the next line reads row rowCount() - 1. More than one row means that
    // groups stand above the grand total, which is expected last.
    ASSERT_GT(items->rowCount(), 1);
    EXPECT_EQ(items->index(items->rowCount() - 1, 0).data().toString(), QStringLiteral("Total général"));

    pivot.totalsAction()->setChecked(false);
    pivot.grandTotalsAction()->setChecked(false);
    pm->setFieldExcluded(pm->fieldIndex(QStringLiteral("style")), {QStringLiteral("csGrise")});
    pivot.collapseAll();
    pivot.expandAll();
    pivot.grandTotalsAction()->setChecked(true);
    pivot.totalsAction()->setChecked(true);
    // The new row carries csGrise, the style left out above, so the source grows by a row that the
    // filter hides until the exclusion is emptied.
    src->appendRow({Variant(6), Variant("Zeta"), Variant(*Money::parse("3")), Variant("csGrise")});
    src->setValue(0, 1, Variant("Alpha bis"));
    src->removeRow(1);
    pm->setFieldExcluded(pm->fieldIndex(QStringLiteral("style")), {});
    // These moves run without beginUpdate, so the tester sees each intermediate layout while the
    // row fields leave one by one.
    pm->moveField(pm->fieldIndex(QStringLiteral("idtitre")), PivotArea::Row);
    pm->moveField(pm->fieldIndex(QStringLiteral("style")), PivotArea::Filter);
    pm->moveField(pm->fieldIndex(QStringLiteral("nom")), PivotArea::Filter);
    pm->moveField(pm->fieldIndex(QStringLiteral("idtitre")), PivotArea::Filter);
    // Without row fields the grand total is the one row.
    ASSERT_EQ(items->rowCount(), 1);
    EXPECT_EQ(items->index(0, 0).data().toString(), QStringLiteral("Total général"));
    pm->moveField(pm->fieldIndex(QStringLiteral("montant")), PivotArea::Filter);
    // With no source rows even the grand total goes, so the count falls from 1 to 0.
    src->setRows({});
    EXPECT_EQ(items->rowCount(), 0);
}
