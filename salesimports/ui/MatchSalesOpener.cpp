/*
 * Holds the one function that opens a matching window, so that callers need not know the window
 * class.
 */
#include "salesimports/ui/MatchSalesOpener.h"

namespace zelmo::salesimports
{

namespace
{
MatchSalesOpener &opener()
{
    static MatchSalesOpener theOpener;
    return theOpener;
}
} // namespace

void setMatchSalesOpener(MatchSalesOpener newOpener)
{
    opener() = std::move(newOpener);
}

bool openMatchSales(QWidget *owner, int idImport)
{
    // Calling an empty std::function would throw.
    if (!opener())
        return false;
    opener()(owner, idImport);
    return true;
}

} // namespace zelmo::salesimports
