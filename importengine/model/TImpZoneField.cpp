/*
 * Names a zone field and restores its starting state, whatever the reset event.
 */
#include "importengine/model/TImpZoneField.h"

#include "importengine/model/ColumnLetters.h"
#include "importengine/model/TImpFieldDef.h"

namespace zelmo::importengine
{

QString TImpZoneField::Name() const
{
    return fFieldDef ? fFieldDef->fname : QString();
}

void TImpZoneField::ResetRunTimeData(impResetEvent)
{
    // A field without a header pattern has nothing to search for, so it counts as found.
    ghfound = fghregex.isEmpty();
    IsPostable = false;
    fWasDisabled = false;
    // Drops any position worked out for the previous sheet.
    fStart = fOriginalStart;
    // "name+n": resolved again by each header search.
    if (IsRelativeToField(fIsActiveCol))
        fIsActiveStart = -2;
    Value = Variant::null();
    OldValue = Variant::null();
}

} // namespace zelmo::importengine
