#pragma once

#include "royaltystatements/closing/PaymentDecision.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

using ClosingLog = std::function<void(const QString &line)>;

// The contracts whose date the closing of `idbenef` with `idsoc` would move
// while a payee linked to them with a share is not in `closedPayees` (the
// payees closed with that company in the same closing): that payee would
// never see the period again. One line per contract, "Clôture refusée : le
// contrat %s est aussi celui de %s, qui n'est pas clôturé avec lui."; empty
// when the closing may go on.
QStringList SharedContractsLeftOpen(db::Connection &c, int idbenef, int idsoc,
                                    const QList<int> &closedPayees);

// Closes one summary row (payee and company) of the run `idCalculation`:
// writes the carried balances (`benefcontrats`), the date of the last
// closing, the provisions made and released, and the cumulative project
// quantities, in one transaction on `main`. The closing date and the
// period are the run's own (`tmpcalcul`), not the wizard's date fields.
// `closedPayees` are the payees closed with the company in the same closing,
// this one included. Returns true after a commit; false after a rollback,
// the reason logged as "Clôture avortée : ...", or after a refusal of
// SharedContractsLeftOpen, its lines logged, before anything is written.
// Also refused when the work tables hold another run's results or when
// `main` is already inside a transaction.
bool CloseBeneficiaryAccounts(db::Connection &main, int idCalculation, int idbenef, int idsoc,
                              PaymentChoice choice, const QList<int> &closedPayees, const ClosingLog &log);

} // namespace zelmo::royaltystatements
