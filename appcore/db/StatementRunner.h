#pragma once

#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/NamedParameters.h"
#include "appcore/db/ParameterBinding.h"
#include "appcore/db/ResultSet.h"

#include <QHash>
#include <QString>

#include <vector>

struct pg_result;

namespace zelmo::db
{

// Runs one statement already in `$n` form through the extended protocol,
// with or without values: a text that holds several statements is refused
// by the server. Throws DbError.
ResultSet runStatement(Connection &connection, const QString &text, const std::vector<BoundValue> &values);

// Runs a script through the simple protocol: every statement of the text,
// the last one's result returned. Only for the paths that run scripts on
// purpose (Connection::execScript, BackgroundStatement::startScript).
ResultSet runScript(Connection &connection, const QString &script);

// Values for a parsed statement's parameters from name -> value (names
// lower-cased); a parameter without a value binds NULL.
std::vector<BoundValue> bindParsed(const ParsedStatement &parsed, const QHash<QString, Variant> &values);

// Turns a failed result (or none) into the DbError it stands for; the
// result is left for the caller to clear.
DbError errorFromResult(pg_conn *conn, const pg_result *result);

} // namespace zelmo::db
