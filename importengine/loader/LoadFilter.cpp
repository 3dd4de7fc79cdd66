/*
 * Fills this importer from a definition file through a loader built for the one call.
 */
#include "importengine/loader/DefinitionLoader.h"
#include "importengine/model/TImporter.h"

namespace zelmo::importengine
{

void TImporter::LoadFilter(const QString &fileName)
{
    TImpDefinitionLoader(*this).LoadFile(fileName);
}

} // namespace zelmo::importengine
