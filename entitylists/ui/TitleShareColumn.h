#pragma once

#include <QString>

namespace zelmo::ui
{
class GridView;
}

namespace zelmo::entitylists
{

// Shows a grid's column of title shares as they are paid: a link without a
// share reads as 100 % (formatted as the column formats its cells) followed
// by " (par défaut)", and adds 100 to the footer and group totals.
void showTitleSharesAsPaid(ui::GridView &grid, const QString &field);

} // namespace zelmo::entitylists
