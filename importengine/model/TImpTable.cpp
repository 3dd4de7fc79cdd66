/*
 * Finds columns and adds rows for the in-memory table.
 */
#include "importengine/model/TImpTable.h"

namespace zelmo::importengine
{

int TImpMemoryTable::ColumnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TImpMemoryTable::AppendRow()
{
    // The row takes its width from the columns present now, so columns must be added before rows
    // for SetCell to reach them.
    m_rows.push_back(QVector<Variant>(m_columns.size(), Variant::null()));
    return static_cast<int>(m_rows.size()) - 1;
}

} // namespace zelmo::importengine
