#include "importengine/model/TImpZoneField.h"

#include "importengine/model/TImpFieldDef.h"

#include <QRegularExpression>

namespace zelmo::importengine
{

QString TImpZoneField::Name() const
{
    return fFieldDef ? fFieldDef->fname : QString();
}

void TImpZoneField::ResetRunTimeData(impResetEvent)
{
    static const QRegularExpression relativeColumn(QStringLiteral("^[A-Za-z0-9]+\\+\\d+$"));
    ghfound = fghregex.isEmpty();
    IsPostable = false;
    fWasDisabled = false;
    fStart = fOriginalStart;
    // "name+n": resolved again by each header search.
    if (relativeColumn.match(fIsActiveCol).hasMatch())
        fIsActiveStart = -2;
    Value = Variant::null();
    OldValue = Variant::null();
}

} // namespace zelmo::importengine
