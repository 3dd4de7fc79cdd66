/*
 * Compares the key stored in tmpcalcul with the calculation a caller has shown, and throws when
 * they differ.
 */
#include "royaltystatements/run/ShownCalculation.h"

#include "appcore/db/Connection.h"

namespace zelmo::royaltystatements
{

const char *const kResultsNoLongerShown = "les résultats affichés ne sont plus ceux de ce calcul";

bool workTablesHoldRun(db::Connection &c, int idCalculation)
{
    const db::ResultSet run = c.exec(QStringLiteral("SELECT idcalculation FROM tmpcalcul"));
    // Anything but exactly one row with a non-null key counts as another run: with 42 in the
    // table, asking for 41 gives false.
    return idCalculation > 0 && run.rowCount() == 1 && !run.isNull(0, 0) &&
           run.value(0, 0).toInt() == idCalculation;
}

void requireShownCalculation(db::Connection &c, int idCalculation)
{
    if (!workTablesHoldRun(c, idCalculation))
        throw ProductionAborted(QStringLiteral("Production avortée : ") +
                                QString::fromUtf8(kResultsNoLongerShown));
}

} // namespace zelmo::royaltystatements
