#pragma once

#include "royaltystatements/closing/PaymentDecision.h"
#include "royaltystatements/closing/SettlementTaxes.h"

#include <QList>
#include <QString>

namespace zelmo::royaltystatements
{

// The closing messages of `config`, French and English.
struct SettlementMessages {
    QString msgseuil, msgseuilEn;
    QString msgdecetrangers, msgdecetrangersEn;
    QString msgdecsocietes, msgdecsocietesEn;
    QString msgdecautres, msgdecautresEn;
};

struct SettlementComputationInput {
    Money totdu; // Σ positive carried balances of the contracts table
    SettlementPayee payee;
    SettlementRates rates;
    Money cotissalarialefretranger, cotispatronalefretranger; // health rates abroad, percent
    Money threshold;                                          // the payee's payment threshold
    PaymentChoice choice = PaymentChoice::ByThreshold;
    bool voirnetimposable = false;
    bool english = false;
    QList<Money> netMovements; // amounts of the net movements, in print order
    SettlementMessages messages;
};

// What the settlement page prints below the carry and pay box: each block's
// amounts and whether it shows, from the total due down to the closing
// message. A pure function of its input, on `Money`, rounded as printed.
struct SettlementComputation {
    SettlementTaxes taxes; // the seven contributions are 0 when their lines do not show
    bool paymentDue = false;

    bool showAmountBeforeTax = false; // "Montant HT"
    Money totalht;
    bool showVat = false;
    bool showWithholding = false;
    Money subtotal; // "Subtotal": T + VAT − withholding
    bool showGrossAmount = false;
    Money grossAmount;
    bool showContributions = false; // CSG, CSG, RDS
    bool showOtherLevies = false;
    bool showSolidarityLevy = false;
    bool showHealthAbroad = false;
    Money cssalfretranger, cspatfretranger;
    bool showNetSubtotal = false; // "Sous-total net"
    Money netSubtotal;
    bool hasNetMovements = false;
    bool showTotalNet = false;
    Money totalNet; // T at the end
    bool showNetImposable = false;
    Money netimposable;
    QString msg;

    static SettlementComputation compute(const SettlementComputationInput &in);
};

} // namespace zelmo::royaltystatements
