/*
 * Holds the numbering and status of each record level, and the list that owns the levels. Parent
 * links are plain pointers, so a parent must outlive its use by its children.
 */
#pragma once

#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

namespace zelmo::importengine
{

// A record level: records of a level are numbered and posted together.
class TImpLevel
{
public:
    TImpLevel(const QString &name, TImpLevel *parent) : fname(name), fParent(parent) {}

    // Clears one flag whatever the event; the serial numbers and the other flags carry over.
    void ResetRunTimeData(impResetEvent ire) { AtLeastOneZoneOk = false; }

    QString fname;
    TImpLevel *fParent = nullptr;
    int Serial = 0;
    int LastSerialPosted = 0;
    // -1 cannot equal a 0-based line number.
    int LastLineSerialWasIncremented = -1;
    bool AtLeastOneZoneForThisLevel = false;
    bool AtLeastOneZoneOk = false;
    bool MustBeClosed = false;
};

class TImpLevelList : public TImpOwningList<TImpLevel>
{
public:
    // Exact comparison.
    TImpLevel *FindLevel(const QString &levelName) const
    {
        // Case matters here, unlike the zone and table searches; null means no such level.
        for (TImpLevel *l : *this) {
            if (l->fname == levelName)
                return l;
        }
        return nullptr;
    }
};

} // namespace zelmo::importengine
