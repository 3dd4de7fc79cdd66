#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::salesimports
{

// The ribbon action "aVentesSPPF", which opens the SPPF declaration window.
void registerSppfDeclaration(TDM &dm);

} // namespace zelmo::salesimports
