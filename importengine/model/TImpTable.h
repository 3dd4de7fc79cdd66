#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/model/NameComparison.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>
#include <QVector>

namespace zelmo::importengine
{

// The in-memory rows of a table zone: one column per zone field.
class TImpMemoryTable
{
public:
    struct Column {
        QString name;
        impFieldType type = iftString;
        int size = 0;
    };

    void AddColumn(const QString &name, impFieldType type, int size)
    {
        m_columns.push_back({name, type, size});
    }
    const QVector<Column> &columns() const { return m_columns; }
    int ColumnIndex(const QString &name) const;

    // Appends a row of Null values and returns its index.
    int AppendRow();
    void SetCell(int row, int column, const Variant &value) { m_rows[row][column] = value; }
    const Variant &Cell(int row, int column) const { return m_rows.at(row).at(column); }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    void DeleteAllRows() { m_rows.clear(); }

private:
    QVector<Column> m_columns;
    QVector<QVector<Variant>> m_rows;
};

// The in-memory table of a table zone, named after the zone.
class TImpTable
{
public:
    explicit TImpTable(const QString &name) : fname(name) {}
    QString fname;
    TImpMemoryTable vt;
};

class TImpTableList : public TImpOwningList<TImpTable>
{
public:
    TImpTable *FindTableByName(const QString &name) const
    {
        for (TImpTable *t : *this) {
            if (sameNameAsciiFolded(t->fname, name))
                return t;
        }
        return nullptr;
    }
};

} // namespace zelmo::importengine
