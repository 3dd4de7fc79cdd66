#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

#include <utility>
#include <vector>

namespace zelmo::importengine
{

// A named key-to-value table of the definition, which scripts may change
// during a run. Keys keep their insertion order and are matched without
// regard to case; a key occurs at most once.
class TImpLookupTable
{
public:
    TImpLookupTable(const QString &name, impFieldType valueType) : FName(name), fValueType(valueType) {}
    virtual ~TImpLookupTable() { Clear(); }

    // Replaces the value of an existing key, or appends the key.
    void SetValue(const QString &name, const Variant &value);
    // The key's value; Null when the key is absent.
    Variant GetValue(const QString &name) const;
    int IndexOf(const QString &name) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    QString GetKey(int index) const { return m_entries.at(static_cast<size_t>(index)).first; }
    void Clear();

    QString FName;
    impFieldType fValueType = iftString;

private:
    std::vector<std::pair<QString, Variant>> m_entries;
};

class TImpLookupTablesList : public TImpOwningList<TImpLookupTable>
{
public:
    // Exact comparison, as helpers and scripts name their tables.
    TImpLookupTable *FindByName(const QString &name) const
    {
        for (TImpLookupTable *t : *this) {
            if (t->FName == name)
                return t;
        }
        return nullptr;
    }
};

} // namespace zelmo::importengine
