#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::salesimports
{

// Gives the main window's catalogue import actions their windows:
// "aImportTitresBelieve", "aImportTitres", "aImportTitresSPPF" and
// "aImportBenefSorvanel", each opened once (unless the configuration allows
// several) on the data module's connection.
void registerCatalogueImportActions(TDM &dm);

} // namespace zelmo::salesimports
