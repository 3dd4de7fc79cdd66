#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::sqladmin
{

// One column of a table as the SQL console's table browser shows it.
struct ConsoleTableColumn {
    QString name;
    QString typeName; // "Integer", "String(40)", ...
};

// One table of the browser: "name (rows)" with its columns.
struct ConsoleTable {
    QString schema;
    QString name;
    qint64 rows = 0;
    std::vector<ConsoleTableColumn> columns;

    QString caption() const { return QStringLiteral("%1 (%2)").arg(name).arg(rows); }
};

// The type name the browser shows for a server type (`udt_name` of
// information_schema.columns): "Integer", "SmallInt", "LargeInt", "Float",
// "Boolean", "Date", "DateTime", "Memo", "String(n)", "FixedChar(n)", ...
QString consoleTypeName(const QString &udtName, int length);

// The tables the session sees (system schemas left out), in name order,
// each with its row count and its columns. `scanning` is told each table's
// name before it is read, so that a window can show it.
std::vector<ConsoleTable> listConsoleTables(db::Connection &connection,
                                            const std::function<void(const QString &table)> &scanning = {});

} // namespace zelmo::sqladmin
