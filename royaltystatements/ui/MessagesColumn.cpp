/*
 * Turns on the grid's cell hints, then fits the field's column to its contents; an unknown field
 * leaves the widths alone.
 */
#include "royaltystatements/ui/MessagesColumn.h"

#include "appcore/ui/widgets/GridView.h"

#include <QTreeView>

namespace zelmo::royaltystatements
{

void showMessagesWhole(ui::GridView &grid, const QString &field)
{
    grid.setCellHints(true);
    const int column = grid.source()->fieldIndex(field);
    if (column < 0)
        return;
    grid.view()->resizeColumnToContents(column);
}

} // namespace zelmo::royaltystatements
