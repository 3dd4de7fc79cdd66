/*
 * Decides whether a statement is paid and what balance a contract row carries forward;
 * carriedBalance leaves the threshold case to paymentDue, so both apply the same test.
 */
#include "royaltystatements/closing/PaymentDecision.h"

namespace zelmo::royaltystatements
{

bool paymentDue(PaymentChoice choice, Money threshold, Money totalPourSeuil)
{
    switch (choice) {
    case PaymentChoice::Pay:
        return true;
    case PaymentChoice::DoNotPay:
        return false;
    case PaymentChoice::ByThreshold:
        break;
    }
    return totalPourSeuil >= threshold;
}

CarriedBalance carriedBalance(Money nsolde, PaymentChoice choice, Money threshold, Money totalPourSeuil)
{
    // A negative balance is always carried, even when paying.
    if (nsolde < Money())
        return {nsolde, "      Solde négatif"};
    if (choice == PaymentChoice::DoNotPay)
        return {nsolde, "      On ne paye pas"};
    if (choice == PaymentChoice::Pay)
        return {Money(), "      On paye"};
    // Only ByThreshold gets this far. Reaching the threshold exactly counts as due: 50.00 against
    // 50.00 carries zero.
    if (!paymentDue(choice, threshold, totalPourSeuil))
        return {nsolde, "      Solde positif < Seuil"};
    return {Money(), "      Solde nul"};
}

} // namespace zelmo::royaltystatements
