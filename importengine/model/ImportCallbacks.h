#pragma once

#include "importengine/model/ImportEnums.h"

#include <QString>

#include <functional>

namespace zelmo::importengine
{

class TImporter;
class TImpZone;
class TImpCompiledScript;

// Callbacks of a run. One that is not set (empty) is not called.

// Every log line of loader and run. `sender` is null for lines not tied to
// a line of the file; `indent` grows by 5 around a zone's analysis.
using TImporterLogCallback =
    std::function<void(TImporter *sender, const QString &message, bool isDebug, int indent)>;
using TImporterProgressCallback = std::function<void(TImporter *sender, impProgressEventType pet)>;
// Once per completed record; the zone's fields hold the record's values.
using TImporterPostCallback = std::function<void(TImporter *sender, TImpZone *zone)>;
// A script asks to load record `serial` back into the zone; true when done.
using TImporterReloadCallback = std::function<bool(TImporter *sender, TImpZone *zone, int serial)>;
// A script asks to write the zone's values over the record last posted.
using TImporterResaveCallback = std::function<void(TImporter *sender, TImpZone *zone)>;
// While a script is compiled, so that the host can register more functions.
using TImporterAddCodeCallback = std::function<void(TImporter *sender, TImpCompiledScript *script)>;

} // namespace zelmo::importengine
