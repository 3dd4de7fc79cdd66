#pragma once

#include <QString>
#include <QStringList>

namespace zelmo::sqladmin
{

// The `:name` parameters of a statement, lower-cased, in order of first use
// (casts, literals, comments, `:=` and slices are not parameters).
QStringList statementParamNames(const QString &sql);

// A declared parameter that the statement does not name: throws
// db::DbError(Parameter) "Paramètre '%s' introuvable".
void requireNamedInStatement(const QStringList &statementNames, const QString &paramName);

// A statement parameter that no declared parameter stands for: throws
// db::DbError(Parameter) "Paramètre '%s' non déclaré" naming the first one,
// so a typing mistake never runs as a silent NULL.
void requireAllDeclared(const QStringList &statementNames, const QStringList &declaredNames);

} // namespace zelmo::sqladmin
