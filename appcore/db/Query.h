#pragma once

#include "appcore/core/Variant.h"
#include "appcore/db/Connection.h"
#include "appcore/db/NamedParameters.h"
#include "appcore/db/ResultSet.h"
#include "appcore/db/SqlFragment.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace zelmo::db
{

// A statement on a connection with named parameters and macros, keeping its
// last result until the statement changes or close() is called.
//
//   Query q(conn);
//   q.setSql("SELECT nom FROM titres WHERE idtitre IN (&keys) AND label = :label");
//   q.setMacro("keys", SqlFragment::integerList(keys));
//   q.bind("label", label);
//   q.open();
//   for (int r = 0; r < q.result().rowCount(); ++r) ...q.result().value(r, "nom")
//
// Parameters never bound are sent as NULL.
class Query
{
public:
    explicit Query(Connection &connection);

    Connection &connection() const { return m_connection; }

    // Replaces the statement; closes the result, forgets bound values and macros.
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }

    // Parameter names of the statement (after macro expansion), lower-cased.
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;
    // Throws DbError(Parameter) "Paramètre '<name>' introuvable" for a name
    // the statement does not use.
    void bind(const QString &name, const Variant &value);
    void setMacro(const QString &name, const SqlFragment &fragment);

    // Runs the statement. execute() and open() differ only in intent; both
    // keep the result. Throws DbError.
    void execute();
    void open() { execute(); }
    void close();
    bool isOpen() const { return m_result.isValid(); }

    const ResultSet &result() const { return m_result; }
    // Convenience for the first row: Null when there is none.
    Variant firstValue(int column = 0) const;
    qint64 rowsAffected() const { return m_result.rowsAffected(); }

private:
    void parse() const;

    Connection &m_connection;
    QString m_sql;
    QHash<QString, SqlFragment> m_macros;
    QHash<QString, Variant> m_values;
    mutable bool m_parsed = false;
    mutable ParsedStatement m_parsedStatement;
    ResultSet m_result;
};

} // namespace zelmo::db
