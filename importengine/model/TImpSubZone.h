#pragma once

#include "importengine/model/NameComparison.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

namespace zelmo::importengine
{

// A marker line that divides a sheet into sub-zones.
class TImpSubZone
{
public:
    QString fname;
    int fCol = 0;
    QString fRegex;
    bool fSkipLine = false; // the marker line itself carries no data
};

class TImpSubZoneList : public TImpOwningList<TImpSubZone>
{
public:
    TImpSubZone *FindsubZoneByName(const QString &name) const
    {
        for (TImpSubZone *s : *this) {
            if (sameNameAsciiFolded(s->fname, name))
                return s;
        }
        return nullptr;
    }
};

} // namespace zelmo::importengine
