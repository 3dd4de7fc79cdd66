/*
 * Ends the records of a level, innermost levels first, and posts or drops what each zone holds.
 * closeLevels marks every level as due and starts closeLevel on the "none" level and on the
 * requested one; closeLevel goes down to the child levels before it handles its own zones.
 * postRecord runs the zone's script, then adds a row to a memory table or calls the host's OnPost.
 * The MustBeClosed flag ties these steps together: posting clears it, so a level reached again in
 * the same closing is skipped.
 */
#include "importengine/model/TImpFieldDef.h"
#include "importengine/model/TImporter.h"
#include "importengine/readers/VariantToLogText.h"
#include "importengine/run/ImportRun.h"
#include "importengine/run/TImporterRunState.h"

#include <QRegularExpression>

namespace zelmo::importengine
{

namespace
{

// Save patterns are plain, case-sensitive patterns; compiled once each.
bool savePatternMatches(const QString &pattern, const QString &text)
{
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(pattern, QRegularExpression(pattern));
    // The pattern may match anywhere in the text unless it is anchored. An invalid pattern matches
    // nothing, so its save test fails.
    return it->match(text).hasMatch();
}

} // namespace

bool ImportRun::parentsOpen(const TImpZone *zone) const
{
    int depth = 0;
    for (const TImpZone *p = zone; p; p = p->fParent) {
        // The zone itself must be open too. A chain longer than the number of zones can only be a
        // loop of parents, and the depth count ends it.
        if (!p->isopen || ++depth > m_imp.Zones.Count())
            return false;
    }
    return true;
}

void ImportRun::closeLevels(TImpLevel *level)
{
    // All flags are set before any closing starts, since closeLevel returns at once for a level
    // that is not marked.
    for (TImpLevel *l : m_imp.Levels)
        l->MustBeClosed = true;
    TImpLevel *none = m_imp.Levels.FindLevel(QStringLiteral("none"));
    if (none)
        closeLevel(none, 0);
    // A null level closes "none" alone, and the comparison keeps "none" from being started twice.
    if (level && level != none)
        closeLevel(level, 0);
}

void ImportRun::closeLevel(TImpLevel *level, int depth)
{
    if (!level->MustBeClosed || depth > m_imp.Levels.Count())
        return;
    if (m_debug)
        m_imp.Log(QString(depth * 2, QLatin1Char(' ')) +
                      QStringLiteral("* CloseLevel %1 *").arg(level->fname),
                  true);
    // Child levels go first because their zones are posted only while their parents are open, and
    // the loop below sets isopen to false.
    for (TImpZone *z : m_imp.Zones) {
        if (z->isvalid && z->fLevel && z->fLevel->fParent == level && z->fLevel != level)
            closeLevel(z->fLevel, depth + 1);
    }
    for (TImpZone *z : m_imp.Zones) {
        if (z->fLevel != level)
            continue;
        // Final values must be in place before posting. The marker test comes after the sticky
        // one, so a "*NULL*" brought back from OldValue also becomes an empty text.
        for (TImpZoneField *f : z->fFields) {
            if (f->fIsSticky && f->Value.isEmptyOrNull())
                f->Value = f->OldValue;
            if (f->fFieldDef && f->fFieldDef->ftype == iftString) {
                if (const QString *text = f->Value.textIf(); text && *text == QLatin1String("*NULL*"))
                    f->Value = Variant(QString());
            }
        }
        if (z->isopen && parentsOpen(z) && !z->IgnoreCurrentRec && z->isvalid) {
            postRecord(z);
        } else if (z->IgnoreCurrentRec) {
            if (m_debug)
                m_imp.Log(QStringLiteral("Zone %1 : IgnoreCurrentRec").arg(z->fname), true);
            z->CloseRecord(false);
        }
        // What was not posted reports nothing.
        m_readErrors.remove(z);
        z->isopen = false;
        z->IgnoreCurrentRec = false;
        // Values read under the finished parent record must not pass into the next one. OldValue
        // is cleared as well, or a sticky child field would bring its value back. Only direct
        // children are handled here.
        for (TImpZone *child : m_imp.Zones) {
            if (child->fParent != z || child == z)
                continue;
            for (TImpZoneField *f : child->fFields) {
                f->Value = Variant::null();
                f->OldValue = Variant::null();
                f->LastLineValue = Variant::null();
                f->LastNonEmptyValue = Variant::null();
            }
        }
    }
}

void ImportRun::postRecord(TImpZone *zone)
{
    if (zone->OnPostProg) {
        runZoneScript(zone, zone->OnPostProg);
        // The script may leave a text longer than the definition allows: with a maximum of 10, one
        // of 14 characters keeps its first 10. Fields without a column are left alone.
        for (TImpZoneField *f : zone->fFields) {
            const int maxLength = f->fFieldDef ? f->fFieldDef->fMaxLength : 0;
            if (f->fStart >= 1 && maxLength > 0 && f->Value.type() == Variant::Type::Text &&
                f->Value.toString().size() > maxLength)
                f->Value = Variant(f->Value.toString().left(maxLength));
        }
    }
    if (zone->fZoneType == ztTable) {
        if (zone->fImpTable) {
            TImpMemoryTable &vt = zone->fImpTable->vt;
            reportReadErrors(zone);
            // The row is added even when all values are empty. Empty values and names without a
            // table column set no cell.
            const int row = vt.AppendRow();
            for (const TImpZoneField *f : zone->fFields) {
                const int col = f->Value.isEmptyOrNull() ? -1 : vt.ColumnIndex(f->Name());
                if (col >= 0)
                    vt.SetCell(row, col, f->Value);
            }
        }
    } else if (parentsOpen(zone) && zone->fHasStorableFields && m_imp.OnPost) {
        bool save = true;
        // One field that fails its pattern holds back the whole record.
        for (const TImpZoneField *f : zone->fFields) {
            if (!f->fSaveRegex.isEmpty() && !savePatternMatches(f->fSaveRegex, VariantToLogText(f->Value))) {
                save = false;
                break;
            }
        }
        if (save) {
            reportReadErrors(zone);
            m_imp.OnPost(&m_imp, zone);
        } else if (m_debug) {
            m_imp.Log(QStringLiteral("Zone %1 : SaveRegex fail").arg(zone->fname), true);
        }
        // Reached whether or not the save patterns let the record through.
        if (zone->fLevel)
            zone->fLevel->LastSerialPosted = zone->fLevel->Serial;
        m_imp.RunState().SomeDataPosted = true;
    }
    zone->CloseRecord(false);
    if (zone->fLevel)
        zone->fLevel->MustBeClosed = false;
}

} // namespace zelmo::importengine
