/*
 * Sends statement text to PostgreSQL through libpq and turns the answer into a ResultSet or a
 * thrown DbError. bindParsed prepares the values, runStatement sends them with one statement, and
 * runScript sends a whole text without values. Both runners hand their PGresult to takeResult,
 * which passes ownership to the ResultSet or clears the result before throwing.
 */
#include "appcore/db/StatementRunner.h"

#include "appcore/db/DbError.h"

#include <libpq-fe.h>

namespace zelmo::db
{

namespace
{

QString field(const PGresult *r, int code)
{
    const char *v = r ? PQresultErrorField(r, code) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

} // namespace

DbError errorFromResult(pg_conn *conn, const pg_result *result)
{
    const QString sqlState = field(result, PG_DIAG_SQLSTATE);
    QString message = field(result, PG_DIAG_MESSAGE_PRIMARY);
    // Without a primary message the text comes from libpq itself: the result's message if there is
    // a result, then the connection's.
    if (message.isEmpty()) {
        message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
        if (message.isEmpty())
            message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    QStringList extra;
    if (const QString d = field(result, PG_DIAG_MESSAGE_DETAIL); !d.isEmpty())
        extra << d;
    if (const QString h = field(result, PG_DIAG_MESSAGE_HINT); !h.isEmpty())
        extra << h;
    // 57014 is PostgreSQL's query_canceled. An error without an SQLSTATE counts as a lost
    // connection when libpq no longer reports the connection as OK.
    DbError::Kind kind = DbError::Kind::Server;
    if (sqlState == QLatin1String("57014"))
        kind = DbError::Kind::Cancelled;
    else if (sqlState.isEmpty() && PQstatus(conn) != CONNECTION_OK)
        kind = DbError::Kind::Connection;
    return DbError(kind, message, sqlState, extra.join(QLatin1Char('\n')));
}

namespace
{

// The result of a call, or its error thrown.
ResultSet takeResult(PGconn *conn, PGresult *r)
{
    // libpq returns null when it could not make a result at all; that takes the error path, where
    // PQclear accepts null.
    switch (r ? PQresultStatus(r) : PGRES_FATAL_ERROR) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
        return ResultSet(r);
    case PGRES_COPY_IN:
    case PGRES_COPY_OUT:
    case PGRES_COPY_BOTH: {
        // COPY goes through CopyIn; end it here so the connection stays usable.
        const bool copyOut = PQresultStatus(r) == PGRES_COPY_OUT;
        PQclear(r);
        if (copyOut) {
            char *buffer = nullptr;
            while (PQgetCopyData(conn, &buffer, 0) > 0)
                PQfreemem(buffer);
        } else {
            PQputCopyEnd(conn, "COPY is not run through exec");
        }
        // The command is over once PQgetResult returns null; until then the connection is still
        // busy with it.
        while (PGresult *rest = PQgetResult(conn))
            PQclear(rest);
        throw DbError(DbError::Kind::Usage, QStringLiteral("COPY passe par CopyIn"));
    }
    default: {
        // Built before PQclear, because the error fields live in the result.
        DbError error = errorFromResult(conn, r);
        PQclear(r);
        throw error;
    }
    }
}

} // namespace

ResultSet runStatement(Connection &connection, const QString &text, const std::vector<BoundValue> &values)
{
    PGconn *conn = connection.requireHandle();
    const QByteArray sql = text.toUtf8();
    std::vector<Oid> types;
    std::vector<const char *> data;
    types.reserve(values.size());
    data.reserve(values.size());
    // The pointers borrow the text held in `values`, which must outlive the call; a null pointer
    // is sent as SQL NULL.
    for (const BoundValue &v : values) {
        types.push_back(v.typeOid);
        data.push_back(v.text ? v.text->constData() : nullptr);
    }
    // The extended protocol, also without values: the server takes exactly
    // one statement and refuses a text that holds more.
    PGresult *r = PQexecParams(conn, sql.constData(), static_cast<int>(values.size()), types.data(),
                               data.data(), nullptr, nullptr, 0);
    return takeResult(conn, r);
}

ResultSet runScript(Connection &connection, const QString &script)
{
    PGconn *conn = connection.requireHandle();
    return takeResult(conn, PQexec(conn, script.toUtf8().constData()));
}

std::vector<BoundValue> bindParsed(const ParsedStatement &parsed, const QHash<QString, Variant> &values)
{
    std::vector<BoundValue> bound;
    bound.reserve(static_cast<size_t>(parsed.names.size()));
    // The order of the names is the order of the parameters: the first value is sent as $1, the
    // second as $2.
    for (const QString &name : parsed.names)
        bound.push_back(bindValue(values.value(name)));
    return bound;
}

} // namespace zelmo::db
