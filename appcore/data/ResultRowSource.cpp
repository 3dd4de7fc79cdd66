/*
 * Serves a statement's result as rows: the field list is built once when the result is set, while
 * values are read from the result at each call.
 */
#include "appcore/data/ResultRowSource.h"

namespace zelmo
{

QVector<FieldDef> fieldsOfResult(const db::ResultSet &result)
{
    QVector<FieldDef> fields;
    if (!result.isValid())
        return fields;
    fields.reserve(result.columnCount());
    for (int c = 0; c < result.columnCount(); ++c) {
        FieldDef f;
        f.name = result.columnName(c);
        f.type = result.columnType(c);
        fields.append(f);
    }
    return fields;
}

ResultRowSource::ResultRowSource(QObject *parent) : RowSource(parent)
{
}

void ResultRowSource::setResult(const db::ResultSet &result)
{
    emit aboutToReset();
    m_result = result;
    m_fields = fieldsOfResult(result);
    // fieldsOfResult() leaves readOnly at its default, so the mark is made here, before
    // sourceReset() tells views to read the fields.
    for (FieldDef &f : m_fields)
        f.readOnly = true;
    emit sourceReset();
}

int ResultRowSource::rowCount() const
{
    return m_result.isValid() ? m_result.rowCount() : 0;
}

Variant ResultRowSource::value(int row, int field) const
{
    return m_result.value(row, field);
}

} // namespace zelmo
