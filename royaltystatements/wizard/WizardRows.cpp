/*
 * Fills a grid's in-memory rows from a query result, and reads or sets its tick boxes. loadRows()
 * first settles the fields, pairing each with its result column, then copies the cells through
 * that pairing. The tick functions find their box by field name and work on the loaded rows.
 */
#include "royaltystatements/wizard/WizardRows.h"

#include "appcore/data/MemoryRowSource.h"

#include <QSet>

namespace zelmo::royaltystatements
{

void loadRows(MemoryRowSource &source, const db::ResultSet &rs, const QList<ColumnSpec> &specs)
{
    QVector<FieldDef> fields;
    QList<int> from; // result column, -1 unbound
    QSet<QString> named;
    for (const ColumnSpec &s : specs) {
        const int col = s.unbound ? -1 : rs.columnIndex(s.name);
        FieldDef f;
        f.name = s.name;
        f.type = col < 0 ? s.type : rs.columnType(col);
        f.readOnly = s.readOnly;
        f.displayFormat = s.displayFormat;
        fields << f;
        from << col;
        // Names are compared in lower case, so a column already listed is not appended again below
        // because its case differs.
        named.insert(s.name.toLower());
    }
    // With result columns a, b, c and specs b and unbound x, the fields become b, x, a, c and
    // `from` becomes 1, -1, 0, 2.
    for (int c = 0; c < rs.columnCount(); ++c)
        if (!named.contains(rs.columnName(c).toLower())) {
            fields << FieldDef{rs.columnName(c), rs.columnType(c), QString(), true, false};
            from << c;
        }
    QVector<QVector<Variant>> rows;
    rows.reserve(rs.rowCount());
    for (int r = 0; r < rs.rowCount(); ++r) {
        QVector<Variant> row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row << (from.at(i) < 0 ? Variant::null() : rs.value(r, from.at(i)));
        rows << row;
    }
    // Cells match fields by position only, so both lists must come from the same pass.
    source.setFields(fields);
    source.setRows(rows);
}

bool isTicked(const RowSource &source, int row, const QString &field)
{
    const Variant v = source.value(row, field);
    return !v.isEmptyOrNull() && v.toBool();
}

void setTicked(RowSource &source, const QString &field, bool ticked, const QList<int> &rows)
{
    const int col = source.fieldIndex(field);
    for (int row : rows)
        source.setValue(row, col, ticked);
}

void setTicked(RowSource &source, const QString &field, bool ticked)
{
    const int col = source.fieldIndex(field);
    for (int row = 0; row < source.rowCount(); ++row)
        source.setValue(row, col, ticked);
}

} // namespace zelmo::royaltystatements
