#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::salesimports
{

// The correspondence tables' actions: "aEditCorrespTitres",
// "aEditCorrespSupports" and "aGestionCorrespondancesPays".
void registerMatchingActions(TDM &dm);

} // namespace zelmo::salesimports
