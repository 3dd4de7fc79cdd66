#pragma once

#include "royaltystatements/closing/SettlementTaxes.h"

#include <QString>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// What the settlement of one payee with one company is computed from:
// the payee's flags, its threshold, the company's threshold rule, the
// `config` rates and the withholding rate of its statement rows.
struct SettlementInputs {
    QString payeeName; // "<null-%d>" when the payee has no name
    SettlementPayee payee;
    SettlementRates rates;
    // `seuildereglementetranger` for a payee abroad, else `seuildereglementlocal` (NULL = 0).
    Money threshold;

    static SettlementInputs load(db::Connection &connection, int idbenef, int idsoc);
};

} // namespace zelmo::royaltystatements
