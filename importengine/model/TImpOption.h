#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

namespace zelmo::importengine
{

// A named setting declared by the definition. `value` is the value of the
// run: the host may set it before the run; until then it is empty and
// EffectiveValue() gives the definition's default.
class TImpOption
{
public:
    QString fname; // lower case
    impFieldType ftype = iftString;
    bool required = false;
    QString checkregex;
    Variant defaultvalue;
    Variant value;
    QString desc, hint, desc_en, hint_en;

    // The value a run uses: `value` once the host set it, else the default.
    Variant EffectiveValue() const { return value.isEmpty() ? defaultvalue : value; }
};

class TImpOptionList : public TImpOwningList<TImpOption>
{
public:
    TImpOption *findByName(const QString &name) const
    {
        const QString n = name.toLower();
        for (TImpOption *o : *this) {
            if (o->fname == n)
                return o;
        }
        return nullptr;
    }
};

} // namespace zelmo::importengine
