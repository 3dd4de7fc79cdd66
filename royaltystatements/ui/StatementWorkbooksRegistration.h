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

} // namespace zelmo::royaltystatements
