#pragma once

#include "importengine/readers/TImporterSource.h"

namespace zelmo::importengine
{

// What a run keeps while it reads: the open file, and how much it logs.
// DoImport makes one unless the host made it first (to turn detail lines off).
struct TImporterRunState {
    explicit TImporterRunState(TImporter &importer) : source(importer) {}

    TImporterSource source;
    // Detail lines (IsDebug) cost a formatted text per field and line; a host
    // that drops them anyway can spare the engine the work.
    bool debugLines = true;
    // The globals "filename" and "tabname" that DoImport declares.
    Variant fileName;
    Variant tabName;
    // The first script failure of the run (file, zone or code-helper script).
    QString scriptFailure;
};

} // namespace zelmo::importengine
