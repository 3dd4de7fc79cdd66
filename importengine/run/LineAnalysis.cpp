/*
 * Decides for the current line whether a zone starts a new record, then reads the line into it.
 * analyzeLine checks that the zone is active and tests its conditions; when they are met it closes
 * the levels, which posts the record gathered so far, and only then fills the zone and goes on to
 * its children. The order matters because the conditions compare the line with values the fields
 * still hold from earlier lines.
 */
#include "importengine/model/TImpFieldDef.h"
#include "importengine/model/TImporter.h"
#include "importengine/readers/TImporterSource.h"
#include "importengine/readers/VariantToLogText.h"
#include "importengine/run/FieldHelpers.h"
#include "importengine/run/ImportRun.h"
#include "importengine/run/TImporterRunState.h"

namespace zelmo::importengine
{

void ImportRun::analyzeLine(TImpZone *zone)
{
    // Returning here also leaves out the zone's children.
    if (!zone->isvalid)
        return;
    if (m_debug)
        m_imp.Log(QStringLiteral("AnalyzeLine(%1)").arg(zone->fname), true, 5);
    testZoneActive(zone);
    // Cleared as soon as it is seen, so it stops this zone and its children but not the zones
    // analysed afterwards.
    if (m_imp.RunState().SubZoneFoundStopProcessingLine) {
        m_imp.RunState().SubZoneFoundStopProcessingLine = false;
        return;
    }
    if (zone->ZoneIsActive) {
        if (conditionsMet(zone)) {
            if (m_debug)
                m_imp.Log(QStringLiteral("All conditions met in zone %1, closing...").arg(zone->fname), true);
            // Must come before fillZoneWithData, or the new line's values would end up in the
            // record being closed.
            closeLevels(zone->fLevel);
            zone->IgnoreCurrentRec = false;
            // The line a pass starts on after a switch is the switching line
            // itself: switching again there would read it for ever.
            if (isNoneLevel(zone) && zone->fZoneType == ztSheetSwitch &&
                !(m_passStart >= 0 && m_imp.Status().currligne() == m_passStart + 1)) {
                m_imp.RunState().SheetSwitchTriggered = true;
                m_imp.Log(QStringLiteral("  SheetSwitch triggered on zone %1").arg(zone->fname));
            }
        }
        if ((!isNoneLevel(zone) || zone->fZoneType == ztTable || zone->fZoneType == ztNone) &&
            !m_imp.Status().Stopping())
            fillZoneWithData(zone, false);
    }
    // Children come after their parent, whose closing may just have cleared their values. They are
    // analysed even when the parent is not active. The self test prevents endless recursion for a
    // zone that is its own parent.
    for (TImpZone *child : m_imp.Zones) {
        if (child->fParent == zone && child != zone)
            analyzeLine(child);
    }
    if (m_debug)
        m_imp.Log(QStringLiteral("Exit AnalyzeLine(%1)").arg(zone->fname), true, -5);
}

bool ImportRun::conditionsMet(TImpZone *zone)
{
    // The first unmet condition settles an "and", the first met one any other operator. With no
    // conditions, "and" starts a record on every active line and the other case on none.
    const bool isAnd = zone->fNewrecOperator == nroAnd;
    for (const TImpNewrecCondition *c : zone->fNewrecConditions) {
        const bool met = conditionMet(zone, *c);
        if (isAnd && !met)
            return false;
        if (!isAnd && met)
            return true;
    }
    return isAnd;
}

namespace
{

bool sameValue(const Variant &a, const Variant &b)
{
    if (a == b)
        return true;
    // A text and a number holding the same value are the same value.
    return a.type() != b.type() && !a.isEmptyOrNull() && !b.isEmptyOrNull() &&
           VariantToLogText(a) == VariantToLogText(b);
}

} // namespace

bool ImportRun::conditionMet(TImpZone *zone, const TImpNewrecCondition &c)
{
    switch (c.fType) {
    case nrctAlways:
        return true;
    case nrctNever:
        return false;
    case nrctEveryNthLine:
        // Without an interval the condition is never met.
        return c.NthLineModulo > 0 && m_imp.RunState().FirstLineNumberAfterHeaders >= 0 &&
               (m_imp.Status().currligne() - m_imp.RunState().FirstLineNumberAfterHeaders) %
                       c.NthLineModulo ==
                   0;
    case nrctNotEmpty: {
        const TImpZoneField *f = c.fField;
        if (!f)
            return false;
        // Looks at the value the field holds, not at the current cell. A sticky field counts with
        // its previous value, because an empty one is refilled only when the record closes.
        const Variant &v = (f->fIsSticky && f->Value.isEmptyOrNull()) ? f->OldValue : f->Value;
        if (v.isEmptyOrNull())
            return false;
        // A number equal to zero counts as empty, and a field without a definition is treated as
        // text.
        switch (f->fFieldDef ? f->fFieldDef->ftype : iftString) {
        case iftString:
            return !v.toString().isEmpty();
        case iftInteger:
        case iftFloat:
            return v.toDouble() != 0.0;
        default:
            return true;
        }
    }
    case nrctRegex:
    case nrctEmpty:
    case nrctChange:
        break;
    }
    TImpZoneField *f = c.fField;
    // A condition that names no field cannot look at a cell: never met.
    if (!f)
        return false;
    // The remaining kinds read the current line, and first require the field's activity cell to
    // match when a pattern is given for it.
    if (!f->fIsActiveRegex.isEmpty() &&
        !MatchCellRegex(m_src, zone, f->fIsActiveRegex, f->fIsActiveStart, f->fIsActiveLength,
                        f->fIsActiveRowDelta, hwBeforeCheckActive, &f->fHelpers))
        return false;
    if (c.fType == nrctRegex)
        return MatchCellRegex(m_src, zone, c.fregex, f->fStart, f->fLength, 0, hwAfterRead, &f->fHelpers);
    // The cell test trims the text, so a cell holding only blanks counts as empty.
    if (c.fType == nrctEmpty)
        return MatchCellRegex(m_src, zone, QStringLiteral("^$"), f->fStart, f->fLength, 0, hwAfterRead,
                              &f->fHelpers);
    // What remains is nrctChange: the new cell goes through both helper stages before it is
    // compared with the held value.
    Variant v = m_src.ValueForZoneField(*f);
    try {
        v = ApplyHelpers(m_imp, zone, hwAfterRead, &f->fHelpers, v);
        v = ApplyHelpers(m_imp, zone, hwBeforePost, &f->fHelpers, v);
    } catch (const std::exception &e) {
        // A failing helper does not end the test; the comparison goes on with the value as it was
        // before the failed stage.
        m_imp.Log(QStringLiteral("Exception: zone %1, condition field %2, error %3")
                      .arg(zone->fname, f->Name(), QString::fromUtf8(e.what())));
    }
    // An empty cell is no change. With "A" held, the cells "A", empty and "B" meet the condition
    // only at "B".
    if (v.isEmptyOrNull())
        return false;
    if (f->fFieldDef && f->fFieldDef->ftype == iftString && VariantToLogText(v).isEmpty())
        return false;
    // With nothing held yet, the first value that is not empty counts as a change and starts a
    // record.
    return f->Value.isEmptyOrNull() || !sameValue(f->Value, v);
}

} // namespace zelmo::importengine
