/*
 * Keeps a query window's geometry and its pivot's height between sessions. Saving and restoring
 * share the same two keys inside the caller's settings group, so both calls must be given the same
 * group name.
 */
#include "sqladmin/ui/QueryWindowPlacement.h"

#include "appcore/ui/widgets/PivotView.h"
#include "appcore/ui/widgets/UserSettings.h"

#include <QTreeView>

namespace zelmo::sqladmin
{

void restoreQueryWindowPlacement(QWidget &window, ui::PivotView &pivot, const QString &group)
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(group);
    const QByteArray geometry = settings->value(QStringLiteral("Geometry")).toByteArray();
    // A missing value and one that restoreGeometry rejects both end in the default size.
    if (geometry.isEmpty() || !window.restoreGeometry(geometry))
        window.resize(1000, 700);
    const int pivotHeight = settings->value(QStringLiteral("PivotHeight"), 0).toInt();
    // Zero stands for no stored height, so the pivot then keeps its own.
    if (pivotHeight > 0)
        pivot.view()->resize(pivot.view()->width(), pivotHeight);
}

void saveQueryWindowPlacement(const QWidget &window, const ui::PivotView &pivot, const QString &group)
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(group);
    settings->setValue(QStringLiteral("Geometry"), window.saveGeometry());
    settings->setValue(QStringLiteral("PivotHeight"), pivot.view()->height());
}

} // namespace zelmo::sqladmin
