/*
 * Works a payee's total due down to the net amount printed, deciding along the way which blocks
 * show. One running total passes through tax, then contributions or health levies abroad, then net
 * movements, so the order of the steps fixes what each subtotal holds. The closing message is
 * chosen last, from the result.
 */
#include "royaltystatements/statement/SettlementComputation.h"

namespace zelmo::royaltystatements
{

namespace
{

const Money kOneCent = Money::fromRaw(100);

// The first match wins: a foreign company gets the message for foreigners, and a total of zero or
// less gets none.
QString closingMessage(const SettlementComputationInput &in, Money total, Money totalPourSeuil)
{
    if (total <= Money())
        return QString();
    const SettlementMessages &m = in.messages;
    if (totalPourSeuil < in.threshold && in.choice != PaymentChoice::Pay)
        return in.english ? m.msgseuilEn : m.msgseuil;
    if (in.payee.isetranger)
        return in.english ? m.msgdecetrangersEn : m.msgdecetrangers;
    if (in.payee.issociete)
        return in.english ? m.msgdecsocietesEn : m.msgdecsocietes;
    return in.english ? m.msgdecautresEn : m.msgdecautres;
}

} // namespace

SettlementComputation SettlementComputation::compute(const SettlementComputationInput &in)
{
    SettlementComputation s;
    Money t = in.totdu;
    s.taxes = SettlementTaxes::compute(t, in.payee, in.rates);
    SettlementTaxes &x = s.taxes;
    const Money tps = x.totalPourSeuil;
    // The page and the closing pay on the same rule.
    s.paymentDue = royaltystatements::paymentDue(in.choice, in.threshold, tps);
    const bool withholds = in.payee.withholdingRate >= kOneCent;

    s.showAmountBeforeTax = (in.payee.calctva || withholds) && t > Money();
    s.totalht = t;
    s.showVat = s.paymentDue && in.payee.calctva;
    s.showWithholding = withholds && tps > Money() && s.paymentDue;
    // With 1000 due, 200 VAT and 100 withheld, the subtotal is 1100.
    t = t + x.tva - x.retenuesalasource;
    s.subtotal = t;
    s.showGrossAmount = t != Money();
    s.grossAmount = t;

    s.showContributions =
        in.payee.calcchargessociales && tps > Money() && s.paymentDue && !in.payee.isetranger;
    if (s.showContributions) {
        t = x.totalApresCotisationsEtTaxes;
        s.netimposable = t + x.csg2 + x.rds;
    } else {
        // x refers to s.taxes, so this also clears the amounts returned, and the two flags below
        // come out false.
        x.csg1 = x.csg2 = x.rds = x.prelsoc = x.capssolidarite = x.capsrsa = x.preluniquesolidarite = Money();
    }
    s.showOtherLevies = x.prelsoc != Money() || x.capssolidarite != Money() || x.capsrsa != Money();
    s.showSolidarityLevy = s.showContributions && x.preluniquesolidarite > Money();

    s.showHealthAbroad = in.payee.calcchargessociales && s.paymentDue && in.payee.isetranger;
    if (s.showHealthAbroad) {
        // Both rates apply to the amount before tax, not the running total: 1000 at 3 and 2
        // percent takes off 50.
        s.cssalfretranger = percentToCents(s.totalht, in.cotissalarialefretranger);
        s.cspatfretranger = percentToCents(s.totalht, in.cotispatronalefretranger);
        t = t - s.cssalfretranger - s.cspatfretranger;
    }

    if (!in.netMovements.isEmpty()) {
        s.showNetSubtotal = s.showContributions || s.showHealthAbroad;
        s.netSubtotal = t;
        // Added after every levy, so the movements are not taxed; a negative one lowers the total.
        for (Money m : in.netMovements)
            t += m;
        s.hasNetMovements = true;
    }
    s.showTotalNet = s.paymentDue || (in.choice == PaymentChoice::ByThreshold && s.hasNetMovements);
    s.totalNet = t;
    s.showNetImposable = in.payee.calcchargessociales && s.paymentDue && in.voirnetimposable;
    // The sign test sees the total after net movements, the threshold test an amount without them.
    s.msg = closingMessage(in, t, tps);
    return s;
}

} // namespace zelmo::royaltystatements
