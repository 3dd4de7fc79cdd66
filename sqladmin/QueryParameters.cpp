/*
 * Matches a statement's `:name` parameters with the declared ones, in both directions, by
 * lower-cased name; a mismatch throws db::DbError of kind Parameter.
 */
#include "sqladmin/QueryParameters.h"

#include "appcore/db/DbError.h"
#include "appcore/db/NamedParameters.h"

namespace zelmo::sqladmin
{

QStringList statementParamNames(const QString &sql)
{
    return db::rewriteNamedParameters(sql).names;
}

void requireNamedInStatement(const QStringList &statementNames, const QString &paramName)
{
    // The statement's names are already lower-cased, so only paramName is folded: 'IdTitre' finds
    // idtitre.
    if (!statementNames.contains(paramName.toLower()))
        throw db::DbError(db::DbError::Kind::Parameter,
                          QStringLiteral("Paramètre '%1' introuvable").arg(paramName));
}

void requireAllDeclared(const QStringList &statementNames, const QStringList &declaredNames)
{
    QStringList declared;
    for (const QString &name : declaredNames)
        declared << name.toLower();
    // Declared names that the statement lacks pass here; requireNamedInStatement is the check for
    // those.
    for (const QString &name : statementNames) {
        if (!declared.contains(name))
            throw db::DbError(db::DbError::Kind::Parameter,
                              QStringLiteral("Paramètre '%1' non déclaré").arg(name));
    }
}

} // namespace zelmo::sqladmin
