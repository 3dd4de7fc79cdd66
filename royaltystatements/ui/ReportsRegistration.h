#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::royaltystatements
{

// The report-only windows: "aImprimeComptes" (the accounts report).
void registerStatementReports(TDM &dm);

} // namespace zelmo::royaltystatements
