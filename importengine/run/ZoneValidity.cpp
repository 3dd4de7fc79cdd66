/*
 * Decides which zones and levels of an import are usable as lines are read, and when reading
 * passes from headers to data. resetZones clears the run state and, for a new tab, goes on to
 * updateZoneValidity and then enterDataPhase, which acts on the AllGlobalHeadersFound flag the
 * former sets. Invalid zones are switched off through removeZone, not taken out of the list.
 * testZoneActive separately decides whether a zone reads the current line, from the sub-zone last
 * detected or from the zone's own regex.
 */
#include "importengine/model/TImporter.h"
#include "importengine/run/FieldHelpers.h"
#include "importengine/run/ImportRun.h"
#include "importengine/run/TImporterRunState.h"

namespace zelmo::importengine
{

void ImportRun::resetZones(impResetEvent ire)
{
    m_imp.RunState().SheetSwitchTriggered = false;
    for (TImpZone *z : m_imp.Zones) {
        z->ResetRunTimeData(ire);
        // A zone with no entry in m_definedZoneStart keeps the fStart left by its own reset.
        z->fStart = m_definedZoneStart.value(z, z->fStart);
        for (TImpZoneField *f : z->fFields)
            f->ResetRunTimeData(ire);
    }
    for (TImpLevel *l : m_imp.Levels)
        l->ResetRunTimeData(ire);
    // Emptied before updateZoneValidity below, which may fill it again; clearing it later would
    // lose those removals.
    m_removed.clear();
    m_imp.RunState().CurrentSubZone = nullptr;
    m_imp.RunState().SubZoneFoundStopProcessingLine = false;
    m_imp.RunState().FirstLineNumberAfterHeaders = -1;
    m_imp.RunState().AllGlobalHeadersFound = false;
    if (ire == ireNewTab) {
        updateZoneValidity();
        enterDataPhase();
    }
}

void ImportRun::updateZoneValidity()
{
    for (TImpZone *z : m_imp.Zones) {
        z->ComputeValidity();
        // This method only raises the flag, so a level stays satisfied until something else lowers
        // it.
        if (z->isvalid && z->fLevel)
            z->fLevel->AtLeastOneZoneOk = true;
    }
    if (m_imp.Status().currligne() == -1 && m_anyFieldHeader) {
        m_imp.RunState().AllGlobalHeadersFound = false;
    } else {
        bool all = true;
        for (const TImpLevel *l : m_imp.Levels) {
            // A level without zones does not hold the headers back; one that has zones but no
            // valid one so far does.
            if (l->AtLeastOneZoneForThisLevel && !l->AtLeastOneZoneOk) {
                all = false;
                break;
            }
        }
        m_imp.RunState().AllGlobalHeadersFound = all;
    }
    if (!m_imp.RunState().AllGlobalHeadersFound)
        return;
    if (m_imp.FirstMatchingZoneOnly) {
        // Zones of the level "none" only steer the reading (a sheet switch):
        // they neither count as the first match nor give way to it.
        bool seen = false;
        for (TImpZone *z : m_imp.Zones) {
            if (isNoneLevel(z))
                continue;
            // With validities no, yes, yes, the second zone sets seen and the third is turned off.
            if (seen)
                z->isvalid = false;
            else if (z->isvalid)
                seen = true;
        }
    }
    // At line -1 an invalid zone is not removed and can still turn valid in a later call.
    if (m_imp.Status().currligne() >= 0) {
        for (qsizetype i = m_imp.Zones.Count() - 1; i >= 0; --i) {
            TImpZone *z = m_imp.Zones.GetItem(static_cast<int>(i));
            if (!z->isvalid)
                removeZone(z);
        }
    }
    for (TImpZone *z : m_imp.Zones) {
        for (TImpZoneField *f : z->fFields) {
            // Unlike removeZone, this leaves fWasDisabled as it is.
            if (!f->ghfound && f->Optional)
                f->fStart = 0;
        }
    }
}

void ImportRun::removeZone(TImpZone *zone)
{
    zone->isvalid = false;
    // Removed once per pass; the later calls of each line change nothing.
    if (m_removed.contains(zone))
        return;
    // Recorded before the recursion, so a loop of parents still ends.
    m_removed.insert(zone);
    for (qsizetype i = zone->fFields.Count() - 1; i >= 0; --i) {
        TImpZoneField *f = zone->fFields.GetItem(static_cast<int>(i));
        // Read before fStart is zeroed: a start of 5 gives true, and a later pass over the 0 keeps
        // it.
        f->fWasDisabled = f->fWasDisabled || f->fStart != 0;
        f->fStart = 0;
    }
    if (m_debug)
        m_imp.Log(QStringLiteral("removing zone %1").arg(zone->fname), true);
    for (TImpZone *child : m_imp.Zones) {
        if (child->fParent == zone && child != zone)
            removeZone(child);
    }
}

void ImportRun::enterDataPhase()
{
    if (!m_imp.RunState().AllGlobalHeadersFound)
        return;
    m_dataPhaseReached = true;
    m_imp.Status().SetAction(QStringLiteral("Lecture des données"));
    if (m_imp.OnProgress)
        m_imp.OnProgress(&m_imp, petHeadersFound);
    for (TImpZone *z : m_imp.Zones) {
        if (!z->isvalid)
            continue;
        for (TImpZoneField *f : z->fFields) {
            if (!f->FillBeforeHeadersFound) {
                f->Value = Variant::null();
                f->OldValue = Variant::null();
            }
        }
    }
}

// The first match wins. Without a match the state stays as it was, so a sub-zone goes on over the
// following lines until another one matches or resetZones clears it.
void ImportRun::detectSubZone()
{
    for (TImpSubZone *sz : m_imp.SubZones) {
        if (MatchCellRegex(m_src, nullptr, sz->fRegex, sz->fCol, 0, 0, hwNone, nullptr)) {
            m_imp.RunState().CurrentSubZone = sz;
            m_imp.RunState().SubZoneFoundStopProcessingLine = sz->fSkipLine;
            return;
        }
    }
}

void ImportRun::testZoneActive(TImpZone *zone)
{
    // Has to come first: the comparison below needs the sub-zone that this line may have opened.
    detectSubZone();
    // A zone bound to a sub-zone reads only the lines of that sub-zone, and
    // there without its is-active test.
    if (zone->fSubZone) {
        zone->ZoneIsActive = zone->fSubZone == m_imp.RunState().CurrentSubZone;
        return;
    }
    if (zone->fIsActiveRegex.isEmpty()) {
        zone->ZoneIsActive = true;
        return;
    }
    zone->ZoneIsActive = MatchCellRegex(m_src, zone, zone->fIsActiveRegex, zone->fIsActiveStart,
                                        zone->fIsActiveLength, zone->fIsActiveRowDelta, hwNone, nullptr);
}

} // namespace zelmo::importengine
