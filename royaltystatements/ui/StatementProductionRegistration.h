#pragma once

namespace zelmo::royaltystatements
{

// Plugs the statement production into the statement wizard and its
// previews into the preview window.
void registerStatementProduction();

} // namespace zelmo::royaltystatements
