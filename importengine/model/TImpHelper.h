#pragma once

#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QChar>
#include <QString>

namespace zelmo::importengine
{

class TImpZoneField;
class TImpLookupTable;
class TImpCompiledScript;

// One transformation step of a zone field's value.
class TImpHelper
{
public:
    TImpZoneField *fParentZoneField = nullptr;
    impHelpersWhen fWhen = hwNone;
    impHelpersType fType = htRegex;
    QString fFind;
    QString fReplace; // also the separator of a concatenation
    QString fReplaceElse;
    QString fSplitChars;
    QString fSplitCount; // may contain "%zg%"
    bool fSplitDefaultTo1 = false;
    QChar fPadChar;
    int fPadLength = 0;
    QString fUDName;
    bool fKeepIfLookupFail = false;
    QString fTable, fKeyField, fValueField;
    QString fLogPrefix;
    TImpLookupTable *fLookup = nullptr;
    // The field a concatenation appends; in a clone, the clone's field of the
    // same name.
    TImpZoneField *fSecondZoneField = nullptr;
    TImpCompiledScript *OnHlpProg = nullptr;
};

using TImpHelperList = TImpOwningList<TImpHelper>;

} // namespace zelmo::importengine
