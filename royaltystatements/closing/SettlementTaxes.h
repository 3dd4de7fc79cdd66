#pragma once

#include "appcore/core/Money.h"

#include <QString>

namespace zelmo::royaltystatements
{

// The rates of `config` the settlement uses, in percent (NULL read as 0).
struct SettlementRates {
    Money deccsgni, decasscsgni; // deductible CSG and its base
    Money deccsgi, decasscsgi;   // CSG
    Money decrds, decassrds;     // RDS
    Money decprelsoc, decassprelsoc;
    Money deccapssolidarite, decasscapssolidarite;
    Money deccapsrsa, decasscapsrsa;
    Money decpreluniquesolidarite;
    Money tauxtva;
};

// The payee and company flags of a settlement.
struct SettlementPayee {
    bool calctva = false;
    bool issociete = false;
    bool calcchargessociales = false;
    bool isetranger = false;
    // The withholding rate of the payee's statement rows (`retenuesource`).
    Money withholdingRate;
    // `societes.seuilsurbrut`: the threshold is compared with the amount
    // before contributions and taxes.
    bool seuilsurbrut = false;
};

// The computation step of a statement's settlement page, from the total due
// T (the sum of the positive carried balances): French social
// contributions, VAT, withholding, and the amount compared with the
// payment threshold. Each amount is rounded to the cent as the page does.
struct SettlementTaxes {
    Money csg1, csg2, rds, prelsoc, capssolidarite, capsrsa, preluniquesolidarite;
    Money tva;
    QString labeltva;
    Money retenuesalasource;
    Money totalApresCotisationsEtTaxes;
    Money totalPourSeuil;

    static SettlementTaxes compute(Money total, const SettlementPayee &payee, const SettlementRates &rates);
};

// `amount` × `percent` / 100, rounded half to even to the cent (R(x) of the page).
Money percentToCents(Money amount, Money percent);

} // namespace zelmo::royaltystatements
