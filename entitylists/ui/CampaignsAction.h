#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::entitylists
{

// The ribbon action "aCampagnesPubs": the advertising campaigns window, one
// instance unless the configuration allows several.
void registerCampaignsWindow(TDM &dm);

} // namespace zelmo::entitylists
