#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::royaltystatements
{

// "aStatements" opens the statement wizard `TFDecomptes`.
void registerStatementWizard(TDM &dm);

} // namespace zelmo::royaltystatements
