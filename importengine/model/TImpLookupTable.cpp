/*
 * Keeps the entries in a vector searched linearly, so insertion order survives and IndexOf alone
 * decides which keys are equal.
 */
#include "importengine/model/TImpLookupTable.h"

namespace zelmo::importengine
{

void TImpLookupTable::SetValue(const QString &name, const Variant &value)
{
    // An existing key keeps its place and first spelling: setting "AB" then "ab" leaves one entry,
    // "AB", with the second value.
    const int i = IndexOf(name);
    if (i >= 0)
        m_entries[static_cast<size_t>(i)].second = value;
    else
        m_entries.emplace_back(name, value);
}

Variant TImpLookupTable::GetValue(const QString &name) const
{
    const int i = IndexOf(name);
    return i >= 0 ? m_entries[static_cast<size_t>(i)].second : Variant::null();
}

int TImpLookupTable::IndexOf(const QString &name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TImpLookupTable::Clear()
{
    while (!m_entries.empty())
        m_entries.pop_back();
}

} // namespace zelmo::importengine
