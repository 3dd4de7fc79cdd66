#pragma once

#include <QString>

namespace zelmo::ui
{
class GridView;
}

namespace zelmo::royaltystatements
{

// The whole message of each row: the column `field` is as wide as the
// messages on screen, and a message the grid cannot show whole shows on
// hover. Measured once the grid is shown: a hidden grid lays out no rows.
void showMessagesWhole(ui::GridView &grid, const QString &field);

} // namespace zelmo::royaltystatements
