#pragma once

#include "appcore/core/UserInteraction.h"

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

// The subtotal row of one payee's group of the synthesis sheet: company and
// payee name, then SUM of the group's rows `firstRow`..`lastRow` (1-based)
// in columns O to S, in bold. `sums` are the values the five formulas carry.
void AddSynthesisSubtotalRow(WorkbookBuffer &workbook, const QString &company, const QString &payee,
                             int firstRow, int lastRow, const double (&sums)[5]);

// Writes the synthesis workbook of the run `idCalculation` to `startupDir` +
// the configured backup prefix + "_Synthèse bénéficiaires.xlsx" and returns
// the file. Throws on failure, also when the work tables hold another run
// (requireShownCalculation); nothing is saved then.
QString ExportBeneficiarySynthesis(db::Connection &c, int idCalculation, const QString &startupDir,
                                   UserInteraction &interaction);

} // namespace zelmo::royaltystatements
