#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::royaltystatements
{

// The report-only windows: the accounts report on "aImprimeComptes", and
// the payee card printed from the payees list.
void registerStatementReports(TDM &dm);

} // namespace zelmo::royaltystatements
