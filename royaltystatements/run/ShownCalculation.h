#pragma once

#include <QString>

#include <stdexcept>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// Why a closing or a production stops when another run replaced the work
// tables after the wizard showed the results of its own.
extern const char *const kResultsNoLongerShown; // "les résultats affichés ne sont plus ceux de ce calcul"

// Whether the work tables still hold the run `idCalculation` (`tmpcalcul`);
// never for a run without key.
bool workTablesHoldRun(db::Connection &c, int idCalculation);

// Thrown by requireShownCalculation; its text is the whole message.
struct ProductionAborted : std::runtime_error {
    explicit ProductionAborted(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Every production of a statement, workbook or synthesis calls this once it
// has read what it writes from the work tables and before it writes or queues
// anything: a run that replaced them meanwhile would send the artist other
// figures than the ones checked. Throws ProductionAborted with "Production
// avortée : " and kResultsNoLongerShown.
void requireShownCalculation(db::Connection &c, int idCalculation);

} // namespace zelmo::royaltystatements
