#pragma once

#include "appcore/data/RowSource.h"

#include <QVector>

namespace zelmo
{

// Rows held in memory: fixed lists, results copied out of a statement,
// tests. Every row has one value per field.
class MemoryRowSource : public RowSource
{
    Q_OBJECT
public:
    explicit MemoryRowSource(QVector<FieldDef> fields = {}, QObject *parent = nullptr);

    void setFields(QVector<FieldDef> fields);
    // Replaces every row at once (one reset for the models).
    void setRows(QVector<QVector<Variant>> rows);
    void appendRow(QVector<Variant> row);
    void removeRow(int row);

    int fieldCount() const override { return int(m_fields.size()); }
    const FieldDef &field(int index) const override { return m_fields.at(index); }
    int rowCount() const override { return int(m_rows.size()); }
    using RowSource::value;
    Variant value(int row, int field) const override;
    bool setValue(int row, int field, const Variant &value) override;

private:
    QVector<FieldDef> m_fields;
    QVector<QVector<Variant>> m_rows;
};

} // namespace zelmo
