#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpHelper.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

namespace zelmo::importengine
{

class TImpFieldDef;
class TImpZone;
class TImpSubZone;

// A field of a zone: where its value is, how it is checked and transformed,
// and its values during a run.
class TImpZoneField
{
public:
    virtual ~TImpZoneField() = default;

    // Prepares the field for a new file or sheet.
    void ResetRunTimeData(impResetEvent ire);
    // The name of its field definition ("" without one).
    QString Name() const;

    TImpFieldDef *fFieldDef = nullptr;
    TImpZone *fZone = nullptr;
    // 1.. = column or character position, 0 = none, -1 = at the header,
    // -2 = relative to another field, -3 = header searched in a span.
    int fOriginalStart = 0;
    int fLength = 0; // 0 = to the end
    QString fCol;
    QString fghregex;
    impCheckType fCheckType = ctNone;
    QString fCheckRegex; // a leading "!" negates it
    QString fSaveRegex;
    impFailAction fOnFail = faNull;
    QString fOnFailMessage;
    QString fIsActiveCol;
    QString fIsActiveRegex;
    int fIsActiveStart = 0;
    int fIsActiveLength = 0;
    int fIsActiveRowDelta = 0;
    bool fIsSticky = false;
    bool fExcludeZone = false;
    Variant forcedvalue = Variant::null();
    Variant defaultvalue = Variant::null();
    TImpHelperList fHelpers;
    bool ReadAsString = false;
    bool Optional = false;
    bool keepcrlf = false;
    bool FillBeforeHeadersFound = false;
    impKeyType KeyType = ktNone;
    bool AllowEmptyPKey = false;
    QString fCodeType;
    TImpSubZone *fSubZone = nullptr;

    // Run-time state.
    bool ghfound = false;
    int fStart = 0;
    Variant Value;
    Variant OldValue;
    Variant LastLineValue;
    Variant LastNonEmptyValue;
    bool IsPostable = false;
    bool WasOnceValid = false;
    bool fWasDisabled = false;
};

using TImpZoneFieldList = TImpOwningList<TImpZoneField>;

} // namespace zelmo::importengine
