/*
 * Finds a lookup by its kind, and empties a query model before it is filled again.
 */
#include "sqladmin/QueryModel.h"

namespace zelmo::sqladmin
{

TLookup *TLookupList::findByName(const QString &ATyp) const
{
    // Only the wanted kind is lowered, so a stored kind must already be lower case.
    const QString wanted = ATyp.toLower();
    for (const auto &lookup : *this) {
        if (lookup->typ == wanted)
            return lookup.get();
    }
    return nullptr;
}

void TqelRequete::Clear()
{
    FFileName.clear();
    FName.clear();
    FDescription.clear();
    FCategory.clear();
    FName_EN.clear();
    FDescription_EN.clear();
    FCategory_EN.clear();
    FColumns.Clear();
    FParams.Clear();
    FQuery.clear();
}

} // namespace zelmo::sqladmin
