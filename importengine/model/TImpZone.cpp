/*
 * Manages a zone's state through a run, and copies zones. ResetRunTimeData clears the state, after
 * which header results in ghfound and fStart let ComputeValidity decide whether the zone can be
 * read. CloseRecord then retires the values of each record. CloneFrom copies the definition and
 * rebinds links between fields to the clone's own fields.
 */
#include "importengine/model/TImpZone.h"

#include "importengine/model/TImpFieldDef.h"
#include "importengine/model/TImpLevel.h"
#include "importengine/model/TImpTable.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/TImporterRunState.h"

#include <utility>

namespace zelmo::importengine
{

TImpZoneField *TImpZone::FindFieldByName(const QString &name) const
{
    for (TImpZoneField *f : fFields) {
        if (f->fFieldDef && sameNameAsciiFolded(f->fFieldDef->fname, name))
            return f;
    }
    return nullptr;
}

void TImpZone::ResetRunTimeData(impResetEvent ire)
{
    ghfound = false;
    isvalid = false;
    isopen = false;
    IgnoreCurrentRec = false;
    // A zone counts as active until something switches it off.
    ZoneIsActive = true;
    ZoneIsExcluded = false;
    fActiveZoneGroupIdentifier.clear();
    for (TImpZoneField *f : fFields)
        f->ResetRunTimeData(ire);
    // Only the rows go; the table's columns stay for the next use.
    if (fZoneType == ztTable && fImpTable)
        fImpTable->vt.DeleteAllRows();
}

// Must be called on a zone with no fields yet: fields are appended, and the helper pass pairs both
// lists by index. Level, parent, scripts, sub-zone and field definitions are shared with the
// source, not copied.
void TImpZone::CloneFrom(const TImpZone &source, bool copyHelpers)
{
    fname = QStringLiteral("*clone of ") + source.fname + QStringLiteral("*");
    fIsClone = true;
    fLevel = source.fLevel;
    fStart = source.fStart;
    fCol = source.fCol;
    fghregex = source.fghregex;
    fNewrecOperator = source.fNewrecOperator;
    fZoneType = source.fZoneType;
    fParent = source.fParent;
    OnOpenProg = source.OnOpenProg;
    OnPostProg = source.OnPostProg;
    fIsActiveCol = source.fIsActiveCol;
    fIsActiveRegex = source.fIsActiveRegex;
    fIsActiveStart = source.fIsActiveStart;
    fIsActiveLength = source.fIsActiveLength;
    fIsActiveRowDelta = source.fIsActiveRowDelta;
    fSubZone = source.fSubZone;
    fHasStorableFields = source.fHasStorableFields;
    fZoneGroupIdentifier = source.fZoneGroupIdentifier;
    fActiveZoneGroupIdentifier.clear();

    for (const TImpZoneField *sf : source.fFields) {
        auto f = std::make_unique<TImpZoneField>();
        f->fZone = this;
        f->fFieldDef = sf->fFieldDef;
        // The working fStart stays 0 until ResetRunTimeData loads it from this value.
        f->fOriginalStart = sf->fOriginalStart;
        f->fLength = sf->fLength;
        f->fCol = sf->fCol;
        f->fghregex = sf->fghregex;
        f->fCheckType = sf->fCheckType;
        f->fCheckRegex = sf->fCheckRegex;
        f->fOnFail = sf->fOnFail;
        f->fOnFailMessage = sf->fOnFailMessage;
        f->fIsActiveCol = sf->fIsActiveCol;
        f->fIsActiveRowDelta = sf->fIsActiveRowDelta;
        f->fIsActiveRegex = sf->fIsActiveRegex;
        f->fIsActiveStart = sf->fIsActiveStart;
        f->fIsActiveLength = sf->fIsActiveLength;
        f->fSubZone = sf->fSubZone;
        f->fIsSticky = sf->fIsSticky;
        f->forcedvalue = sf->forcedvalue;
        f->defaultvalue = sf->defaultvalue;
        f->ReadAsString = sf->ReadAsString;
        f->Optional = sf->Optional;
        f->FillBeforeHeadersFound = sf->FillBeforeHeadersFound;
        f->KeyType = sf->KeyType;
        f->AllowEmptyPKey = sf->AllowEmptyPKey;
        f->fCodeType = sf->fCodeType;
        fFields.Add(std::move(f));
    }

    // Helpers need a second pass because a concatenation may name a field later in the list, which
    // must already exist in the clone.
    if (copyHelpers) {
        for (int i = 0; i < source.fFields.Count(); ++i) {
            const TImpZoneField *sf = source.fFields.GetItem(i);
            TImpZoneField *f = fFields.GetItem(i);
            for (const TImpHelper *sh : sf->fHelpers) {
                auto h = std::make_unique<TImpHelper>(*sh);
                h->fParentZoneField = f;
                // A copied concatenation appends the clone's own field of the
                // same name, so that the clone reads its own values.
                h->fSecondZoneField = nullptr;
                if (sh->fSecondZoneField && sh->fSecondZoneField->fFieldDef)
                    h->fSecondZoneField = FindFieldByName(sh->fSecondZoneField->fFieldDef->fname);
                f->fHelpers.Add(std::move(h));
            }
        }
    }

    for (const TImpNewrecCondition *sc : source.fNewrecConditions) {
        auto c = std::make_unique<TImpNewrecCondition>();
        c->fType = sc->fType;
        c->fregex = sc->fregex;
        c->NthLineModulo = sc->NthLineModulo;
        if (sc->fField && sc->fField->fFieldDef) {
            // Points the condition at the clone's field, so that record breaks follow the clone's
            // values; a condition without a field keeps null.
            for (TImpZoneField *f : fFields) {
                if (f->fFieldDef && f->fFieldDef->fname == sc->fField->fFieldDef->fname) {
                    c->fField = f;
                    break;
                }
            }
        }
        fNewrecConditions.Add(std::move(c));
    }
}

// With `keepValues` only the open flag changes, and the next record starts from the present
// values.
void TImpZone::CloseRecord(bool keepValues)
{
    isopen = false;
    if (keepValues)
        return;
    for (TImpZoneField *f : fFields) {
        const QString *text = f->Value.textIf();
        const bool emptyText = text && text->isEmpty();
        // This copy must come before the move below. Closing records with "A" and then "" leaves
        // OldValue "" but LastNonEmptyValue "A".
        if (!f->Value.isEmptyOrNull() && !emptyText)
            f->LastNonEmptyValue = f->Value;
        f->OldValue = std::move(f->Value);
        // A moved-from Variant has no dependable content, so Null is set explicitly.
        f->Value = Variant::null();
    }
}

void TImpZone::ComputeValidity()
{
    // This test comes first, so a zone of level "none" is valid even when excluded or after an
    // abort.
    if (fLevel && fLevel->fname == QLatin1String("none")) {
        isvalid = true;
        return;
    }
    const bool aborted = fImporter && (fImporter->RunState().AbortTab || fImporter->RunState().AbortFile);
    // A start of 0 or -1 means no column is settled. The zone's header flag counts only when it
    // has a header pattern.
    if (ZoneIsExcluded || aborted || fStart < 1 || (!fghregex.isEmpty() && !ghfound)) {
        isvalid = false;
        return;
    }
    bool failed = false;
    bool someColumn = false;
    for (TImpZoneField *f : fFields) {
        // A field with no header pattern has ghfound true from its reset, so a start of 1 or more
        // is enough to exclude the zone. The exclusion lasts until ResetRunTimeData.
        if (f->fExcludeZone && f->fStart >= 1 && f->ghfound) {
            ZoneIsExcluded = true;
            if (fImporter)
                fImporter->Log(QStringLiteral("Zone %1 : le champ %2 exclut la zone").arg(fname, f->Name()),
                               false, 0);
            isvalid = false;
            return;
        }
        // For a required field, start -1 fails, start 3 fails unless its header was found, and
        // start 0 passes as a field with no position.
        if (!f->Optional && (f->fStart < 0 || (f->fStart >= 1 && !f->ghfound))) {
            failed = true;
            break;
        }
        if (f->fStart != 0)
            someColumn = true;
    }
    // A zone with no fields, or whose fields all start at 0, is not valid.
    isvalid = !failed && someColumn;
}

} // namespace zelmo::importengine
