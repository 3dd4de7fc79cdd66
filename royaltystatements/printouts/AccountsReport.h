#pragma once

#include "royaltystatements/report/ReportDocument.h"

#include <QDateTime>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// "Solde des comptes": one line per closing of every payee's contract
// (artist, payee, contract number, balance), ordered by artist then payee,
// with the date and time of printing and "Page n sur N" at the foot.
report::ReportDocument BuildAccountsReport(db::Connection &c, const QDateTime &printedAt);

} // namespace zelmo::royaltystatements
