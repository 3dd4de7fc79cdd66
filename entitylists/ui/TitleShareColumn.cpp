/*
 * Registers two rules for one column on the grid's model: one supplies grey text for cells with a
 * default share, the other turns each value into its paid share for totals.
 */
#include "entitylists/ui/TitleShareColumn.h"

#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/TitleShare.h"

#include <QPointer>

namespace zelmo::entitylists
{

void showTitleSharesAsPaid(ui::GridView &grid, const QString &field)
{
    ui::GridModel *model = grid.gridModel();
    // The rule may be called after this function returns, so it watches the model through a
    // QPointer, which becomes null once the model is destroyed.
    QPointer<ui::GridModel> guarded(model);
    model->setCellTextRule(
        field, [guarded, field](int, const Variant &value) -> std::optional<ui::GridModel::CellText> {
            if (!guarded || !isDefaultTitleShare(value))
                return std::nullopt;
            const QString paid = guarded->formatValue(guarded->columnOf(field), Variant(kDefaultTitleShare));
            return ui::GridModel::CellText{paid + QStringLiteral(" (par défaut)"), QColor(Qt::darkGray)};
        });
    model->setTotalValueRule(field, [](const Variant &value) { return paidTitleShare(value); });
}

} // namespace zelmo::entitylists
