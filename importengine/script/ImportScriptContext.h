#pragma once

#include "appcore/core/Variant.h"

namespace zelmo::importengine
{

class TImporter;
class TImpZone;

// What a script of a definition works on while it runs: the importer whose
// run is under way, the zone whose script or helper runs (none for the file
// scripts; `reload` moves it to the zone it loads), and the `value` a code
// helper's script takes and gives back. The run makes one for each script
// it runs and hands it to the script's functions and variables.
struct ImportScriptContext {
    explicit ImportScriptContext(TImporter &importer, TImpZone *zone = nullptr)
        : importer(importer), zone(zone)
    {
    }
    TImporter &importer;
    TImpZone *zone = nullptr;
    Variant helperValue = Variant::null();
};

} // namespace zelmo::importengine
