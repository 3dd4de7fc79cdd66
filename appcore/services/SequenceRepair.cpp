/*
 * Collects the names of the schema's base tables, then calls the server function fixsequence()
 * once for each; views are left out by the table_type condition.
 */
#include "appcore/services/SequenceRepair.h"

#include "appcore/db/QueryHelpers.h"

#include <QStringList>

namespace zelmo
{

void fixsequences(QueryHelpers &helpers)
{
    db::Query &list = helpers.qAlter();
    list.setSql(
        QStringLiteral("SELECT table_name FROM information_schema.tables "
                       "WHERE table_schema=:schemaname AND table_type='BASE TABLE' ORDER BY table_name"));
    list.bind(QStringLiteral("schemaname"), helpers.schema());
    list.open();
    QStringList tables;
    for (int r = 0; r < list.result().rowCount(); ++r)
        tables << list.result().text(r, 0);
    // The names are already copied, so the loop does not need the helpers' shared query any more.
    list.close();

    db::Connection &connection = helpers.connection();
    for (const QString &table : tables)
        connection.exec(QStringLiteral("SELECT fixsequence(:tablename)"),
                        {{QStringLiteral("tablename"), table}});
}

} // namespace zelmo
