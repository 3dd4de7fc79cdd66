#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

namespace zelmo::importengine
{

// A named setting declared by the definition. `value` is the value of the
// run: the loader starts it at the definition's default, and the host may
// set it before the run.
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
