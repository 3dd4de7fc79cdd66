#pragma once

#include "appcore/core/Variant.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

struct pg_result;

namespace zelmo::db
{

// The rows of one statement, held in memory, cheap to copy (shared).
// Values come back typed from the column's server type:
//   int2, int4           -> Integer          int8, oid     -> Int64
//   numeric, scale <= 4  -> Currency (Float when too large for it)
//   float4/float8        -> Float
//   numeric, scale > 4   -> Float
//   numeric without a declared scale (sums, casts): Currency when the value
//     has at most four decimals and fits, else Float
//   bool -> Boolean, date -> Date, timestamp/timestamptz -> DateTime (local
//   time), int2[]/int4[]/int8[] -> IntArray (one dimension, no NULL element;
//   otherwise Text), everything else -> Text. SQL NULL -> Null.
class ResultSet
{
public:
    ResultSet() = default;
    // Takes ownership of `result`.
    explicit ResultSet(pg_result *result);

    bool isValid() const { return m_data != nullptr; }
    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    QStringList columnNames() const;
    // Index of a column by name, compared without case; -1 when absent.
    int columnIndex(const QString &name) const;
    // The same, for a column the statement must return: throws
    // DbError(Usage) when absent. Readers look their columns up once per
    // result and then read every row by index.
    int requireColumn(const QString &name) const;
    Variant::Type columnType(int column) const;
    unsigned int columnTypeOid(int column) const;
    // Table and column a result column comes straight from (0 / 0 otherwise).
    unsigned int columnTableOid(int column) const;
    int columnTableColumn(int column) const;

    bool isNull(int row, int column) const;
    Variant value(int row, int column) const;
    // Throws DbError(Usage) for an unknown column name.
    Variant value(int row, const QString &column) const;
    // The server's text of a value ("" for NULL).
    QString text(int row, int column) const;
    // The same as the server sent it, in UTF-8, without a copy: valid while
    // this result (or a copy of it) lives.
    QByteArrayView bytes(int row, int column) const;

    // Rows changed by INSERT/UPDATE/DELETE/COPY, 0 otherwise.
    qint64 rowsAffected() const;
    // Whether the server reported a count of changed rows: true for a
    // command (INSERT/UPDATE/DELETE ..., also when 0), false for a statement
    // that returned rows or one that counts nothing (CREATE, SET).
    bool reportsRowsAffected() const;

private:
    struct Data;
    std::shared_ptr<const Data> m_data;
    void checkColumn(int column) const;
    void checkCell(int row, int column) const;
};

} // namespace zelmo::db
