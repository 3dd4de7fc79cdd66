#pragma once

#include "royaltystatements/closing/PaymentDecision.h"

#include <QString>

#include <functional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

using ClosingLog = std::function<void(const QString &line)>;

// Closes one summary row (payee and company) of the run `idCalculation`:
// writes the carried balances (`benefcontrats`), the date of the last
// closing, the provisions made and released, and the cumulative project
// quantities, in one transaction on `main`. The closing date and the
// period are the run's own (`tmpcalcul`), not the wizard's date fields.
// Returns true after a commit; false after a rollback, the reason logged
// as "Clôture avortée : ...". Refused when the work tables hold another
// run's results or when `main` is already inside a transaction.
bool CloseBeneficiaryAccounts(db::Connection &main, int idCalculation, int idbenef, int idsoc,
                              PaymentChoice choice, const ClosingLog &log);

} // namespace zelmo::royaltystatements
