/*
 * Keeps a table as a vector of rows and announces the changes made to it with the signals that
 * views follow. Rows written through setRows() or appendRow() are cut or padded to the field
 * count, which lets value() index them directly.
 */
#include "appcore/data/MemoryRowSource.h"

namespace zelmo
{

MemoryRowSource::MemoryRowSource(QVector<FieldDef> fields, QObject *parent)
    : RowSource(parent), m_fields(std::move(fields))
{
}

void MemoryRowSource::setFields(QVector<FieldDef> fields)
{
    emit aboutToReset();
    m_fields = std::move(fields);
    // The old rows were laid out for the former fields, so they go within the same reset.
    m_rows.clear();
    emit sourceReset();
}

void MemoryRowSource::setRows(QVector<QVector<Variant>> rows)
{
    emit aboutToReset();
    m_rows = std::move(rows);
    for (auto &row : m_rows)
        row.resize(m_fields.size());
    emit sourceReset();
}

void MemoryRowSource::appendRow(QVector<Variant> row)
{
    row.resize(m_fields.size());
    // Before the append, rowCount() is the index the new row will get; after it, that index is
    // rowCount() - 1.
    emit aboutToInsertRows(rowCount(), rowCount());
    m_rows.append(std::move(row));
    emit rowsInserted(rowCount() - 1, rowCount() - 1);
}

void MemoryRowSource::removeRow(int row)
{
    emit aboutToRemoveRows(row, row);
    m_rows.removeAt(row);
    emit rowsRemoved(row, row);
}

Variant MemoryRowSource::value(int row, int field) const
{
    return m_rows.at(row).at(field);
}

bool MemoryRowSource::setValue(int row, int field, const Variant &value)
{
    if (m_fields.at(field).readOnly)
        return false;
    m_rows[row][field] = value;
    emit rowChanged(row);
    return true;
}

} // namespace zelmo
