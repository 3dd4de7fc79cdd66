#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::salesimports
{

// Gives the main window's action "aImportVentes" its handler: the sales
// import wizard, one window at a time unless the configuration allows more.
void registerSalesImportWizard(TDM &dm);

} // namespace zelmo::salesimports
