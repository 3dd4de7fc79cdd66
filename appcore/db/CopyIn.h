#pragma once

#include "appcore/core/Variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace zelmo::db
{

class Connection;

// Bulk load through COPY ... FROM STDIN in text format, streamed in blocks.
//
//   CopyIn copy(conn, "tmpventes", {"isrc", "quantite", "montant"});
//   for (...) copy.writeRow({isrc, qty, amount});
//   copy.finish();
//
// Values are written as ParameterBinding describes (Null and Empty as \N).
// Until finish() the connection can run nothing else; a CopyIn destroyed
// without finish() aborts the load (nothing is written).
class CopyIn
{
public:
    // `table` may be "schema.table"; names are quoted. Throws DbError.
    CopyIn(Connection &connection, const QString &table, const QStringList &columns);
    ~CopyIn();
    CopyIn(const CopyIn &) = delete;
    CopyIn &operator=(const CopyIn &) = delete;

    // Throws DbError(Usage) when the row does not have one value per column.
    void writeRow(const std::vector<Variant> &row);
    // Rows already in COPY's text format (fields as appendCopyField writes
    // them, each row ending with a line feed), counted as `rows`.
    void writeEncodedRows(const char *data, qsizetype size, qint64 rows);
    // Ends the load; returns the number of rows the server stored. Throws
    // DbError when the server refuses the data.
    qint64 finish();
    void abort();

private:
    void flush();

    Connection &m_connection;
    int m_columns = 0;
    QByteArray m_buffer;
    qint64 m_rows = 0;
    bool m_active = false;
};

// Loads `rows` in one COPY; returns the count stored.
qint64 copyRows(Connection &connection, const QString &table, const QStringList &columns,
                const std::vector<std::vector<Variant>> &rows);

} // namespace zelmo::db
