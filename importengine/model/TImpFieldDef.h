#pragma once

#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

namespace zelmo::importengine
{

class TImpLevel;

// A record field declared by the host (or a column of a table zone).
class TImpFieldDef
{
public:
    QString fname; // lower case
    impFieldType ftype = iftString;
    TImpLevel *flevel = nullptr;
    // Opaque reference to the host's field; the engine never dereferences it.
    void *fFieldLink = nullptr;
    // The host field's name, for hosts that bind by name.
    QString fFieldName;
    int fMaxLength = 0; // 0 = no limit

    // Copies name, type, level, link and maximum length (not fFieldName).
    void Assign(const TImpFieldDef *source)
    {
        if (!source)
            return;
        fname = source->fname;
        ftype = source->ftype;
        flevel = source->flevel;
        fFieldLink = source->fFieldLink;
        fMaxLength = source->fMaxLength;
    }
    // Bound to a field of the host, so that its value is stored.
    bool IsStorable() const { return fFieldLink != nullptr || !fFieldName.isEmpty(); }
};

class TImpFieldDefList : public TImpOwningList<TImpFieldDef>
{
public:
    // `name` is put in lower case, then compared exactly.
    TImpFieldDef *findByName(const QString &name) const
    {
        const QString n = name.toLower();
        for (TImpFieldDef *d : *this) {
            if (d->fname == n)
                return d;
        }
        return nullptr;
    }
};

} // namespace zelmo::importengine
