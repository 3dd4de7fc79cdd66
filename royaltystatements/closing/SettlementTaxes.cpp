/*
 * Computes contributions, VAT and withholding on a statement total, then the net total and the
 * amount held against the payment threshold. Each tax is worked out from the same total, not from
 * what the previous one leaves, and is rounded to the cent before the subtraction.
 */
#include "royaltystatements/closing/SettlementTaxes.h"

namespace zelmo::royaltystatements
{

namespace
{

// Raw units are ten-thousandths, so 100 is 0.01.
const Money kOneCent = Money::fromRaw(100);

// R(R(T × base / 100) × rate / 100): a contribution on a part of the total.
Money contribution(Money total, Money base, Money rate)
{
    // Two roundings: 1000.00 with base 98.25 and rate 9.20 gives 982.50, then 90.39.
    return percentToCents(percentToCents(total, base), rate);
}

QString rateLabel(Money rate)
{
    // "##0.00" then " %".
    return QString::fromStdString(rate.toString(2)) + QStringLiteral(" %");
}

} // namespace

Money percentToCents(Money amount, Money percent)
{
    // Widened to 128 bits before multiplying, since the product of two raw values can exceed 64
    // bits.
    const __int128 product = static_cast<__int128>(amount.raw()) * percent.raw();
    // raw × raw is in 1e-8; / 100 for the percent; back to 1e-4 then to cents.
    const Money exact = Money::fromRaw(divideHalfEven(product, static_cast<__int128>(Money::Scale) * 100));
    return exact.roundedToCents();
}

SettlementTaxes SettlementTaxes::compute(Money total, const SettlementPayee &payee,
                                         const SettlementRates &rates)
{
    SettlementTaxes t;
    t.csg1 = contribution(total, rates.decasscsgni, rates.deccsgni);
    t.csg2 = contribution(total, rates.decasscsgi, rates.deccsgi);
    t.rds = contribution(total, rates.decassrds, rates.decrds);
    t.prelsoc = contribution(total, rates.decassprelsoc, rates.decprelsoc);
    t.capssolidarite = contribution(total, rates.decasscapssolidarite, rates.deccapssolidarite);
    t.capsrsa = contribution(total, rates.decasscapsrsa, rates.deccapsrsa);
    t.preluniquesolidarite = rates.decpreluniquesolidarite > Money()
                                 ? percentToCents(total, rates.decpreluniquesolidarite)
                                 : Money();
    // No VAT on a zero or negative total.
    if (payee.calctva && total > Money()) {
        if (payee.issociete) {
            t.tva = percentToCents(total, Money::fromUnits(20));
            t.labeltva = QStringLiteral("20,0 %");
        } else {
            t.tva = percentToCents(total, rates.tauxtva);
            t.labeltva = rateLabel(rates.tauxtva);
        }
    }
    // A rate under 0.01 percent withholds nothing.
    if (payee.withholdingRate >= kOneCent)
        t.retenuesalasource = percentToCents(total, payee.withholdingRate);
    // A payee abroad bears the withholding alone, even when calcchargessociales is set.
    if (payee.calcchargessociales && !payee.isetranger)
        t.totalApresCotisationsEtTaxes = total - t.csg1 - t.csg2 - t.rds - t.prelsoc - t.capssolidarite -
                                         t.capsrsa - t.preluniquesolidarite + t.tva - t.retenuesalasource;
    else if (payee.isetranger)
        t.totalApresCotisationsEtTaxes = total - t.retenuesalasource;
    else
        t.totalApresCotisationsEtTaxes = total;
    t.totalPourSeuil = payee.seuilsurbrut ? total : t.totalApresCotisationsEtTaxes;
    return t;
}

} // namespace zelmo::royaltystatements
