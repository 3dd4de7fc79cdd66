/*
 * Stores the host's choice in the importer's run state, replacing the default of true.
 */
#include "importengine/run/RunDetailLines.h"

#include "importengine/model/TImporter.h"
#include "importengine/run/TImporterRunState.h"

namespace zelmo::importengine
{

void SetDetailLines(TImporter &imp, bool enabled)
{
    imp.RunState().debugLines = enabled;
}

} // namespace zelmo::importengine
