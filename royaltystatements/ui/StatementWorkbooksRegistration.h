#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::royaltystatements
{

// Plugs the export formats, the per-payee workbook and the synthesis
// workbook into the statement wizard.
void registerStatementWorkbooksAndSynthesis(TDM &dm);

// The above, and the accounts and payee-card reports (ui/ReportsRegistration.h).
void registerStatementWorkbooksAndReports(TDM &dm);

} // namespace zelmo::royaltystatements
