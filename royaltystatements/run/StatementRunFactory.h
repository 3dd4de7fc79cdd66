#pragma once

#include "royaltystatements/run/StatementRun.h"

#include <memory>

namespace zelmo
{
class TDM;
}

namespace zelmo::royaltystatements
{

// A calculation run on the data module's main connection, for the user,
// owner role and schema of the command line.
std::unique_ptr<StatementRun> makeStatementRun(TDM &dm, QObject *parent = nullptr);

} // namespace zelmo::royaltystatements
