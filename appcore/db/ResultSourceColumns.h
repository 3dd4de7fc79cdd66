#pragma once

#include <QStringList>

namespace zelmo::db
{

class Connection;
class ResultSet;

// The column of table `tableOid` each column of `result` comes straight
// from, under the name the table gives it (an alias does not count): ""
// for a computed column and for a column of another table. Read from the
// result's metadata, the names from the catalog.
QStringList sourceColumnNames(Connection &connection, const ResultSet &result, unsigned int tableOid);

} // namespace zelmo::db
