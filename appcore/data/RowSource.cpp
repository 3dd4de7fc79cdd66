/*
 * Gives row sources lookup by field name, and a setValue() that refuses edits unless a subclass
 * overrides it.
 */
#include "appcore/data/RowSource.h"

namespace zelmo
{

bool RowSource::setValue(int, int, const Variant &)
{
    return false;
}

// With duplicate names the first field wins.
int RowSource::fieldIndex(const QString &name) const
{
    for (int i = 0; i < fieldCount(); ++i) {
        if (field(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Variant RowSource::value(int row, const QString &fieldName) const
{
    const int index = fieldIndex(fieldName);
    return index < 0 ? Variant() : value(row, index);
}

} // namespace zelmo
