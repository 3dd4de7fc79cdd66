#pragma once

#include "appcore/core/Money.h"

#include <QString>

namespace zelmo::db
{
class Connection;
}

namespace zelmo
{
class WorkbookBuffer;
}

namespace zelmo::royaltystatements
{

// The amounts of columns O to S of the synthesis sheet, for one row or summed
// over a payee's group.
struct SynthesisAmounts {
    Money payeeRoyalties;  // "Droits bénéficiaire": the payee's gross, reserve and release
    Money paymentsMade;    // "Versements assujettis"
    Money previousBalance; // "Solde antér."
    Money carriedForward;  // "Total à reporter": a negative new balance
    Money toPay;           // "Total à payer": a new balance of zero or more

    SynthesisAmounts &operator+=(const SynthesisAmounts &o);
};

// The subtotal row of one payee's group of the synthesis sheet: company and
// payee name, then SUM of the group's rows `firstRow`..`lastRow` (1-based)
// in columns O to S, in bold. `totals` are the values the five formulas carry.
void AddSynthesisSubtotalRow(WorkbookBuffer &workbook, const QString &company, const QString &payee,
                             int firstRow, int lastRow, const SynthesisAmounts &totals);

// Writes the synthesis workbook of the run `idCalculation` to `startupDir` +
// the configured backup prefix + "_Synthèse bénéficiaires.xlsx" and returns
// the file. Throws on failure, also when the work tables hold another run
// (requireShownCalculation); nothing is saved then.
QString ExportBeneficiarySynthesis(db::Connection &c, int idCalculation, const QString &startupDir);

} // namespace zelmo::royaltystatements
