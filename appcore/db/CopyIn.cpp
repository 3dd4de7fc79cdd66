/*
 * Streams rows to the server through one COPY statement. The constructor starts the COPY,
 * writeRow() and writeEncodedRows() fill a buffer, and flush() sends it whenever it reaches the
 * block size. finish() sends the remainder, ends the COPY and returns the server's count, while
 * abort() makes the server discard everything. `m_active` is true only between a successful start
 * and the first finish() or abort(), which lets the destructor call abort() in every case.
 */
#include "appcore/db/CopyIn.h"

#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/ParameterBinding.h"
#include "appcore/db/SqlFragment.h"
#include "appcore/db/StatementRunner.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace zelmo::db
{

namespace
{

constexpr qsizetype BlockSize = 256 * 1024;

// Collects the results of the ended COPY; throws the first error.
qint64 drainResults(PGconn *conn)
{
    qint64 rows = 0;
    std::optional<DbError> error;
    // PQgetResult must be called until it returns null, even after an error, or the connection
    // stays busy.
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) == PGRES_COMMAND_OK) {
            const char *n = PQcmdTuples(r);
            // For a load of 250 rows PQcmdTuples gives "250"; an empty text counts as 0.
            rows = n && *n ? std::strtoll(n, nullptr, 10) : 0;
        } else if (!error) {
            error = errorFromResult(conn, r);
        }
        PQclear(r);
    }
    if (error)
        throw *error;
    return rows;
}

} // namespace

CopyIn::CopyIn(Connection &connection, const QString &table, const QStringList &columns)
    : m_connection(connection), m_columns(static_cast<int>(columns.size()))
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << SqlFragment::identifier(c).text();
    QString sql = QStringLiteral("COPY ") + SqlFragment::identifier(table).text();
    if (!columns.isEmpty())
        sql += QStringLiteral(" (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    sql += QStringLiteral(" FROM STDIN");

    PGconn *conn = m_connection.requireHandle();
    PGresult *r = PQexecParams(conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_COPY_IN) {
        DbError error = errorFromResult(conn, r);
        PQclear(r);
        throw error;
    }
    PQclear(r);
    m_active = true;
    // The extra 4096 bytes let a short row that crosses the threshold fit without growing the
    // first block.
    m_buffer.reserve(BlockSize + 4096);
}

CopyIn::~CopyIn()
{
    abort();
}

void CopyIn::writeRow(const std::vector<Variant> &row)
{
    if (!m_active)
        throw DbError(DbError::Kind::Usage, QStringLiteral("COPY terminé"));
    // Without a column list `m_columns` is 0 and the check is left to the server.
    if (static_cast<int>(row.size()) != m_columns && m_columns > 0)
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("COPY : %1 valeurs pour %2 colonnes").arg(row.size()).arg(m_columns));
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            m_buffer += '\t';
        appendCopyField(m_buffer, row[i]);
    }
    m_buffer += '\n';
    ++m_rows;
    // Tested after a complete row, so a block can exceed BlockSize by part of a row.
    if (m_buffer.size() >= BlockSize)
        flush();
}

void CopyIn::writeEncodedRows(const char *data, qsizetype size, qint64 rows)
{
    if (!m_active)
        throw DbError(DbError::Kind::Usage, QStringLiteral("COPY terminé"));
    m_buffer.append(data, size);
    m_rows += rows;
    if (m_buffer.size() >= BlockSize)
        flush();
}

void CopyIn::flush()
{
    if (m_buffer.isEmpty())
        return;
    PGconn *conn = m_connection.requireHandle();
    if (PQputCopyData(conn, m_buffer.constData(), static_cast<int>(m_buffer.size())) != 1) {
        // Copied before abort(), whose own libpq calls can replace the connection's error message.
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        abort();
        throw DbError(DbError::Kind::Connection, message);
    }
    m_buffer.clear();
}

qint64 CopyIn::finish()
{
    if (!m_active)
        throw DbError(DbError::Kind::Usage, QStringLiteral("COPY terminé"));
    flush();
    // Cleared before the end is sent, so that a failure below does not make the destructor end the
    // COPY again.
    m_active = false;
    PGconn *conn = m_connection.requireHandle();
    if (PQputCopyEnd(conn, nullptr) != 1)
        throw DbError(DbError::Kind::Connection, QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    return drainResults(conn);
}

void CopyIn::abort()
{
    if (!m_active)
        return;
    m_active = false;
    m_buffer.clear();
    PGconn *conn = m_connection.handle();
    if (!conn)
        return;
    // A non-null message makes the server fail the COPY, so none of its rows are kept.
    PQputCopyEnd(conn, "aborted by the program");
    try {
        drainResults(conn);
    } catch (const DbError &) {
        // The server answers an aborted COPY with an error: that is the point.
    }
}

qint64 copyRows(Connection &connection, const QString &table, const QStringList &columns,
                const std::vector<std::vector<Variant>> &rows)
{
    CopyIn copy(connection, table, columns);
    for (const auto &row : rows)
        copy.writeRow(row);
    // If writeRow() throws, this line is not reached and the destructor of `copy` aborts the load.
    return copy.finish();
}

} // namespace zelmo::db
