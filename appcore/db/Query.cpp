/*
 * Keeps the SQL as given and derives its `$n` form on first need, caching it until the statement
 * or a macro changes. A macro that brings in parameters must be set before they are bound, because
 * bind checks names against the expanded text.
 */
#include "appcore/db/Query.h"

#include "appcore/db/DbError.h"
#include "appcore/db/StatementRunner.h"

namespace zelmo::db
{

Query::Query(Connection &connection) : m_connection(connection)
{
}

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    m_macros.clear();
    m_values.clear();
    m_parsed = false;
}

void Query::parse() const
{
    if (m_parsed)
        return;
    // Macros go first so that `:name` markers inside fragments are numbered too.
    m_parsedStatement = rewriteNamedParameters(expandMacros(m_sql, m_macros));
    m_parsed = true;
}

QStringList Query::paramNames() const
{
    parse();
    return m_parsedStatement.names;
}

bool Query::hasParam(const QString &name) const
{
    parse();
    return m_parsedStatement.names.contains(name.toLower());
}

void Query::bind(const QString &name, const Variant &value)
{
    if (!hasParam(name))
        throw DbError(DbError::Kind::Parameter, QStringLiteral("Paramètre '%1' introuvable").arg(name));
    m_values.insert(name.toLower(), value);
}

void Query::setMacro(const QString &name, const SqlFragment &fragment)
{
    m_macros.insert(name.toLower(), fragment);
    // Bound values are kept; only the expanded text and its numbering are worked out again.
    m_parsed = false;
}

void Query::execute()
{
    // The old result goes first, so a failed run leaves the query closed instead of still showing
    // earlier rows.
    close();
    parse();
    m_result = runStatement(m_connection, m_parsedStatement.text, bindParsed(m_parsedStatement, m_values));
}

void Query::close()
{
    m_result = ResultSet();
}

Variant Query::firstValue(int column) const
{
    if (m_result.rowCount() == 0)
        return Variant::null();
    return m_result.value(0, column);
}

} // namespace zelmo::db
