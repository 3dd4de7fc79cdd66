#pragma once

#include <QString>

namespace zelmo::db
{
class Query;
}

namespace zelmo::entitylists
{

class TSLStatementBuilder;

// Puts a built list statement on `query` with the builder's macros and
// parameter values and opens it. A parameter the statement lacks, like any
// server error, throws db::DbError with the layer's or the server's text;
// the query is then closed.
void openListStatement(db::Query &query, const QString &sql, const TSLStatementBuilder &builder);

// The statement as the server receives it (macros replaced), for the
// developer's copy of a failing list statement.
QString expandedListStatement(const QString &sql, const TSLStatementBuilder &builder);

} // namespace zelmo::entitylists
