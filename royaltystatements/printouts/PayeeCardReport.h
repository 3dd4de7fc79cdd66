#pragma once

#include "royaltystatements/report/ReportDocument.h"

#include <QDateTime>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// The card of one payee: its block, balances and movements, then each of
// its contracts on a page of its own (terms, campaign tiers, tier tables,
// channels, abatements, titles and releases). A key matching no payee gives
// one empty page.
report::ReportDocument BuildPayeeCardReport(db::Connection &c, int idbeneficiaire,
                                            const QDateTime &printedAt);

} // namespace zelmo::royaltystatements
