/*
 * Matches the columns of a query result to one table's own column names: a first pass over the
 * result's metadata decides whether the catalog is needed at all, then a single pg_attribute query
 * supplies the names by column number.
 */
#include "appcore/db/ResultSourceColumns.h"

#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"

#include <QHash>

namespace zelmo::db
{

QStringList sourceColumnNames(Connection &connection, const ResultSet &result, unsigned int tableOid)
{
    QStringList names;
    bool any = false;
    // Computed columns report table 0, so a tableOid of 0 must not count as a match; it ends in
    // the all-empty list without a query.
    for (int c = 0; c < result.columnCount(); ++c)
        any =
            any || (tableOid != 0 && result.columnTableOid(c) == tableOid && result.columnTableColumn(c) > 0);
    if (!any) {
        for (int c = 0; c < result.columnCount(); ++c)
            names << QString();
        return names;
    }
    const ResultSet attributes =
        connection.exec(QStringLiteral("SELECT attnum, attname FROM pg_attribute "
                                       "WHERE attrelid = :relid AND attnum > 0 AND NOT attisdropped"),
                        {{QStringLiteral("relid"), qint64(tableOid)}});
    QHash<int, QString> byNumber;
    for (int r = 0; r < attributes.rowCount(); ++r)
        byNumber.insert(attributes.value(r, 0).toInt(), attributes.text(r, 1));
    for (int c = 0; c < result.columnCount(); ++c)
        names << (result.columnTableOid(c) == tableOid ? byNumber.value(result.columnTableColumn(c))
                                                       : QString());
    return names;
}

} // namespace zelmo::db
