/*
 * Lets a script steer the run: reload or save again through the importer's hooks, drop the records
 * being built, or give up a zone or the file. The abort routines work by closing records and
 * setting flags on shared run state and throw nothing themselves, so they don't by themselves end
 * the script that called them.
 */
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/TImporterRunState.h"
#include "importengine/script/ImportScriptFunctions.h"

namespace zelmo::importengine
{

namespace
{

// Drops the open records of `zone`'s child zones, deepest first, then its own.
void dropRecords(TImporter &imp, TImpZone *zone, int depth)
{
    // Parent links come from the definition, but a loop must not hang the run.
    if (depth > imp.Zones.Count())
        return;
    for (TImpZone *z : imp.Zones) {
        // The second test keeps a zone that is its own parent from recursing into itself; longer
        // loops are stopped by the depth limit.
        if (z->fParent == zone && z != zone)
            dropRecords(imp, z, depth + 1);
    }
    // Raised before CloseRecord so that the mark is already in place while the record closes.
    zone->IgnoreCurrentRec = true;
    zone->CloseRecord(false);
}

} // namespace

int ScriptGetLastSerial(ImportScriptContext &ctx, const QString &level)
{
    const TImpLevel *l = ctx.importer.Levels.FindLevel(level.toLower());
    return l ? l->Serial : 0;
}

bool ScriptReload(ImportScriptContext &ctx, const QString &zoneName, int index)
{
    TImporter &imp = ctx.importer;
    if (!imp.OnReload)
        return false;
    TImpZone *zone = nullptr;
    for (TImpZone *z : imp.Zones) {
        // An exact, case-sensitive match, and the first zone of that name wins.
        if (z->fname == zoneName) {
            zone = z;
            break;
        }
    }
    if (!zone)
        return false;
    // Moved before the hook runs and not put back, even if the hook returns false. Later reads and
    // writes of this script resolve in the new zone.
    ctx.zone = zone;
    return imp.OnReload(&imp, zone, index);
}

void ScriptResave(ImportScriptContext &ctx)
{
    TImporter &imp = ctx.importer;
    if (imp.OnResave && ctx.zone)
        imp.OnResave(&imp, ctx.zone);
}

void ScriptLog(ImportScriptContext &ctx, const QString &text, bool isDebug)
{
    ctx.importer.Log(text, isDebug, 0);
}

void ScriptAbortThisLine(ImportScriptContext &ctx)
{
    TImporter &imp = ctx.importer;
    TImpZone *zone = ctx.zone;
    if (!zone)
        return;
    const QString levelName = zone->fLevel ? zone->fLevel->fname : QString();
    imp.Log(QStringLiteral("* %1.codeAbortThisLine (Line=%2)").arg(levelName).arg(imp.Status().currligne()),
            true, 0);
    dropRecords(imp, zone, 0);
    // A dropped record gives its number back, as one dropped by a failed check does.
    if (zone->fLevel) {
        // With 41 as the last serial posted and 42 given to the dropped record, the level returns
        // to 41.
        zone->fLevel->Serial = zone->fLevel->LastSerialPosted;
        imp.Log(QStringLiteral("Serial-- %1 [codeAbortThisLine]").arg(zone->fLevel->Serial), true, 0);
    }
}

void ScriptAbortWholeFile(ImportScriptContext &ctx, const QString &text)
{
    TImporter &imp = ctx.importer;
    imp.Log(text, false, 0);
    imp.Status().SetLastError(text);
    imp.RunState().AbortFile = true;
}

void ScriptFatal(ImportScriptContext &ctx, const QString &text)
{
    TImporter &imp = ctx.importer;
    imp.Log(text, false, 0);
    imp.RunState().AbortFile = true;
    // What sets this apart from ScriptAbortWholeFile: both raise AbortFile, but this one marks the
    // status as failed, where the other records the text as last error.
    imp.Status().Fail();
}

void ScriptAbortZone(ImportScriptContext &ctx)
{
    TImporter &imp = ctx.importer;
    TImpZone *zone = ctx.zone;
    if (!zone)
        return;
    imp.Log(QStringLiteral("* %1.AbortZone").arg(zone->fname), true, 0);
    // Closes this zone's record only; child zones are left alone, unlike in ScriptAbortThisLine.
    zone->CloseRecord(true);
    zone->isvalid = false;
}

} // namespace zelmo::importengine
