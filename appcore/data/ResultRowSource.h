#pragma once

#include "appcore/data/RowSource.h"

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/db/ResultSet.h"
#endif

#include <QVector>

namespace zelmo
{

// Fields of a statement's result: names and value kinds as the server gave them.
QVector<FieldDef> fieldsOfResult(const db::ResultSet &result);

// A plain query result shown as it is (read only). Values are converted
// only when asked for, so a grid over a large result opens at once.
class ResultRowSource : public RowSource
{
    Q_OBJECT
public:
    explicit ResultRowSource(QObject *parent = nullptr);

    void setResult(const db::ResultSet &result);
    const db::ResultSet &result() const { return m_result; }

    int fieldCount() const override { return int(m_fields.size()); }
    const FieldDef &field(int index) const override { return m_fields.at(index); }
    int rowCount() const override;
    using RowSource::value;
    Variant value(int row, int field) const override;

private:
    db::ResultSet m_result;
    QVector<FieldDef> m_fields;
};

} // namespace zelmo
