#pragma once

#include "importengine/readers/TImporterSource.h"

namespace zelmo::importengine
{

// What a run keeps while it reads: the open file, how much it logs, and its
// position in the files, sheets and lines. Only the run and the script
// functions it calls change it.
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

    // Where the run stands and what it found.
    int MaxSheetIndex = 0;
    int SheetIndex = 0;
    int FirstLineNumberAfterHeaders = -1;
    bool AllGlobalHeadersFound = false;
    bool AbortTab = false;
    bool AbortFile = false;
    bool SheetSwitchTriggered = false;
    impFileType RealFileType = ftExcel;
    TImpSubZone *CurrentSubZone = nullptr;
    bool SubZoneFoundStopProcessingLine = false;
    impTransformerActions TransformerAction = itaNone;
    int zsr_lastlinenumber = -1;
    QString zsr_lastline;
    int StartAtLine = 0;
    bool SomeheadersFound = false;
    bool SomeDataPosted = false;
};

} // namespace zelmo::importengine
