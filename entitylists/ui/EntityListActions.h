#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::entitylists
{

// The ribbon actions of the seven lists (titles, releases, artists,
// projects, contracts, payees, sales): one window each unless
// `config.listmultiinstances`.
void registerEntityListActions(TDM &dm);

} // namespace zelmo::entitylists
