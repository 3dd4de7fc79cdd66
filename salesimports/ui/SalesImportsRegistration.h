#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::salesimports
{

// Gives the main window's actions of this subsystem their handlers and
// registers its card and report openers. To be called once, before the main
// window is created.
void registerSalesImports(TDM &dm);

} // namespace zelmo::salesimports
