/*
 * Hands a builder's statement to a query, or writes it out as text without running it. Both
 * functions take the macros from the same builder; parameter values go only to the query, so the
 * text keeps its parameter names.
 */
#include "entitylists/ListStatementOpening.h"

#include "appcore/db/NamedParameters.h"
#include "appcore/db/Query.h"
#include "entitylists/SLStatementBuilder.h"

namespace zelmo::entitylists
{

void openListStatement(db::Query &query, const QString &sql, const TSLStatementBuilder &builder)
{
    query.setSql(sql);
    for (auto it = builder.macros().cbegin(); it != builder.macros().cend(); ++it)
        query.setMacro(it.key(), it.value());
    for (auto it = builder.paramlist().cbegin(); it != builder.paramlist().cend(); ++it)
        query.bind(it.key(), it.value());
    query.open();
}

QString expandedListStatement(const QString &sql, const TSLStatementBuilder &builder)
{
    // Keys are lowered before the lookup table is used, so names differing only in case share one
    // entry.
    QHash<QString, db::SqlFragment> macros;
    for (auto it = builder.macros().cbegin(); it != builder.macros().cend(); ++it)
        macros.insert(it.key().toLower(), it.value());
    return db::expandMacros(sql, macros);
}

} // namespace zelmo::entitylists
