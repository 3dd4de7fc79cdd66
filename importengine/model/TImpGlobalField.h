#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

#include <variant>

namespace zelmo::importengine
{

// The host variable behind a global field: a zelmo::Variant, or a typed
// variable: QString (iftString), int (iftInteger), double (iftFloat), bool
// (iftBoolean), double days since 1899-12-30 (iftDate).
using TImpHostVariable = std::variant<std::monostate, Variant *, QString *, int *, double *, bool *>;

// A named value shared with the host: the value lives in a variable of the host.
class TImpGlobalField
{
public:
    QString fname; // lower case
    impFieldType ftype = iftString;
    TImpHostVariable fValue;
    bool IsVariant = false;

    // Puts the type's initial value in the host variable.
    void InitValue();
    // The host variable's value as a Variant (Null when there is no variable).
    Variant GetValue() const;
    // Stores `value` in the host variable, converted to the global's type.
    void SetValue(const Variant &value);
};

class TImpGlobalFieldList : public TImpOwningList<TImpGlobalField>
{
public:
    TImpGlobalField *findByName(const QString &name) const
    {
        const QString n = name.toLower();
        for (TImpGlobalField *g : *this) {
            if (g->fname == n)
                return g;
        }
        return nullptr;
    }
};

} // namespace zelmo::importengine
