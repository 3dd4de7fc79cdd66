#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/script/ImportScriptFunctions.h"

namespace zelmo::importengine
{

namespace
{

TImporter &importer()
{
    if (!CurrentImporter)
        throw EImporterException(QStringLiteral("No import run is under way"));
    return *CurrentImporter;
}

// Drops the open records of `zone`'s child zones, deepest first, then its own.
void dropRecords(TImporter &imp, TImpZone *zone, int depth)
{
    // Parent links come from the definition, but a loop must not hang the run.
    if (depth > imp.Zones.Count())
        return;
    for (TImpZone *z : imp.Zones) {
        if (z->fParent == zone && z != zone)
            dropRecords(imp, z, depth + 1);
    }
    zone->IgnoreCurrentRec = true;
    zone->CloseRecord(false);
}

} // namespace

int ScriptGetLastSerial(const QString &level)
{
    const TImpLevel *l = importer().Levels.FindLevel(level.toLower());
    return l ? l->Serial : 0;
}

bool ScriptReload(const QString &zoneName, int index)
{
    TImporter &imp = importer();
    if (!imp.OnReload)
        return false;
    TImpZone *zone = nullptr;
    for (TImpZone *z : imp.Zones) {
        if (z->fname == zoneName) {
            zone = z;
            break;
        }
    }
    if (!zone)
        return false;
    CurrentZone = zone;
    return imp.OnReload(&imp, zone, index);
}

void ScriptResave()
{
    TImporter &imp = importer();
    if (imp.OnResave && CurrentZone)
        imp.OnResave(&imp, CurrentZone);
}

void ScriptLog(const QString &text, bool isDebug)
{
    importer().Log(text, isDebug, 0);
}

void ScriptAbortThisLine()
{
    TImporter &imp = importer();
    TImpZone *zone = CurrentZone;
    if (!zone)
        return;
    const QString levelName = zone->fLevel ? zone->fLevel->fname : QString();
    imp.Log(QStringLiteral("* %1.codeAbortThisLine (Line=%2)").arg(levelName).arg(imp.currligne), true, 0);
    dropRecords(imp, zone, 0);
    // A dropped record gives its number back, as one dropped by a failed check does.
    if (zone->fLevel) {
        zone->fLevel->Serial = zone->fLevel->LastSerialPosted;
        imp.Log(QStringLiteral("Serial-- %1 [codeAbortThisLine]").arg(zone->fLevel->Serial), true, 0);
    }
}

void ScriptAbortWholeFile(const QString &text)
{
    TImporter &imp = importer();
    imp.Log(text, false, 0);
    imp.status_lasterror = text;
    imp.AbortFile = true;
}

void ScriptFatal(const QString &text)
{
    TImporter &imp = importer();
    imp.Log(text, false, 0);
    imp.AbortFile = true;
    imp.FatalError = true;
}

void ScriptAbortZone()
{
    TImporter &imp = importer();
    TImpZone *zone = CurrentZone;
    if (!zone)
        return;
    imp.Log(QStringLiteral("* %1.AbortZone").arg(zone->fname), true, 0);
    zone->CloseRecord(true);
    zone->isvalid = false;
}

} // namespace zelmo::importengine
