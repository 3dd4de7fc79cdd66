/*
 * Builds a calculation run on the data module's main connection and query helpers, which the run
 * keeps by reference and which must therefore outlive it.
 */
#include "royaltystatements/run/StatementRunFactory.h"

#include "appcore/startup/TDM.h"

namespace zelmo::royaltystatements
{

std::unique_ptr<StatementRun> makeStatementRun(TDM &dm, QObject *parent)
{
    const StartupValues &v = dm.values();
    return std::make_unique<StatementRun>(dm.PgConnection1(), dm.helpers(),
                                          StatementRunSession{v.DbUser, v.DbOwner, v.DbSchema, &dm.clock()},
                                          parent);
}

} // namespace zelmo::royaltystatements
