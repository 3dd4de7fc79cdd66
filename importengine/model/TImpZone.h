#pragma once

#include "importengine/model/ImportEnums.h"
#include "importengine/model/NameComparison.h"
#include "importengine/model/TImpNewrecCondition.h"
#include "importengine/model/TImpOwningList.h"
#include "importengine/model/TImpZoneField.h"

#include <QString>

namespace zelmo::importengine
{

class TImporter;
class TImpLevel;
class TImpSubZone;
class TImpTable;
class TImpCompiledScript;

// A record area of a sheet, found through its headers.
class TImpZone
{
public:
    virtual ~TImpZone() = default;

    // The zone's own field whose definition name matches, ASCII letters folded.
    TImpZoneField *FindFieldByName(const QString &name) const;
    void ResetRunTimeData(impResetEvent ire);
    // Makes this zone a copy of `source` (its helpers too when `copyHelpers`).
    void CloneFrom(const TImpZone &source, bool copyHelpers);
    // Ends the current record; without `keepValues` the values move to
    // OldValue (and LastNonEmptyValue) and become Null.
    void CloseRecord(bool keepValues);
    // Sets `isvalid` for the current sheet.
    void ComputeValidity();

    QString fname;
    TImpLevel *fLevel = nullptr;
    int fStart = 0; // 1.. = column, -1 = at the header, 0 = none
    QString fCol;
    QString fghregex;
    TImpZoneFieldList fFields;
    impNewrecOperator fNewrecOperator = nroAnd;
    TImpNewrecConditionList fNewrecConditions;
    impZoneType fZoneType = ztNone;
    TImpZone *fParent = nullptr;
    TImpCompiledScript *OnOpenProg = nullptr;
    TImpCompiledScript *OnPostProg = nullptr;
    QString fIsActiveCol;
    int fIsActiveRowDelta = 0;
    QString fIsActiveRegex;
    int fIsActiveStart = 0;
    int fIsActiveLength = 0;
    bool fHasStorableFields = false;
    TImpSubZone *fSubZone = nullptr;
    bool fIsClone = false;
    QString fZoneGroupIdentifier;
    TImporter *fImporter = nullptr;

    // Run-time state.
    bool ghfound = false;
    bool isvalid = false;
    bool isopen = false;
    int RecordLine = -1; // the line (0-based) on which the open record began
    bool IgnoreCurrentRec = false;
    bool ZoneIsActive = false;
    bool ZoneIsExcluded = false;
    QString fActiveZoneGroupIdentifier;
    TImpTable *fImpTable = nullptr;
};

class TImpZoneList : public TImpOwningList<TImpZone>
{
public:
    TImpZone *FindZoneByName(const QString &name) const
    {
        for (TImpZone *z : *this) {
            if (sameNameAsciiFolded(z->fname, name))
                return z;
        }
        return nullptr;
    }
};

} // namespace zelmo::importengine
