#pragma once

#include "appcore/core/Money.h"

namespace zelmo::royaltystatements
{

// The payment choice of a statement row in the summary.
enum class PaymentChoice { DoNotPay = -1, ByThreshold = 0, Pay = 1 };

// Whether the statement pays what it owes: "Payer" always, "Ne pas payer"
// never, "Selon seuil" when the amount compared with the threshold
// (`total_pour_seuil` of the settlement page) reaches the payee's threshold.
// The settlement page and the closing both ask this, so that what the
// statement shows as paid is what the closing writes as paid.
bool paymentDue(PaymentChoice choice, Money threshold, Money totalPourSeuil);

// The carried balance the closing writes for one contract row.
struct CarriedBalance {
    Money solde;
    const char *logLine;
};
CarriedBalance carriedBalance(Money nsolde, PaymentChoice choice, Money threshold, Money totalPourSeuil);

} // namespace zelmo::royaltystatements
