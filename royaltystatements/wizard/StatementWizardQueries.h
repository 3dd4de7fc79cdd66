#pragma once

#include "appcore/db/ResultSet.h"

#include <QDate>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// What the statement wizard reads: the payees it offers, and the results of
// the run its session's work tables hold.

// The payees linked to at least one active contract, with their closings.
db::ResultSet selectPayeeChoices(db::Connection &c);

// The run the work tables hold, with its period and whether it was over
// any period (else from the last closing). `found` is false unless they
// hold exactly one; a bound the run left open is an invalid date.
struct CalculationRun {
    bool found = false;
    int idCalculation = 0;
    QDate start;
    QDate end;
    bool anyPeriod = false;
};
CalculationRun selectCalculationRun(db::Connection &c);

// One row per payee and company of the run, with the company's totals.
db::ResultSet selectSummaryRows(db::Connection &c);

// The run's errors and the server's debug lines, in their order.
db::ResultSet selectCalculationErrors(db::Connection &c);
db::ResultSet selectDebugLines(db::Connection &c);

} // namespace zelmo::royaltystatements
