/*
 * Reads the database's tables for the console's browser and translates server types into display
 * names. listConsoleTables runs one query for the table names, then two per table, for its columns
 * and its row count. The column types pass through consoleTypeName, which does no database access.
 */
#include "sqladmin/ConsoleTableList.h"

#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/db/SqlFragment.h"

namespace zelmo::sqladmin
{

QString consoleTypeName(const QString &udtName, int length)
{
    static const struct {
        const char *udt;
        const char *name;
    } names[] = {{"int4", "Integer"},
                 {"int2", "SmallInt"},
                 {"int8", "LargeInt"},
                 {"float8", "Float"},
                 {"float4", "Float"},
                 {"numeric", "FMTBCD"},
                 {"money", "Currency"},
                 {"bool", "Boolean"},
                 {"date", "Date"},
                 {"time", "Time"},
                 {"timetz", "Time"},
                 {"timestamp", "DateTime"},
                 {"timestamptz", "DateTime"},
                 {"text", "Memo"},
                 {"bytea", "Blob"},
                 {"oid", "Integer"},
                 {"uuid", "Guid"},
                 {"json", "Memo"},
                 {"jsonb", "Memo"},
                 {"xml", "Memo"}};
    // Exact names are tried first; the types that depend on the length or on a prefix are handled
    // after the loop.
    for (const auto &n : names) {
        if (udtName == QLatin1String(n.udt))
            return QString::fromLatin1(n.name);
    }
    const QString size = length > 0 ? QStringLiteral("(%1)").arg(length) : QString();
    // A varchar of length 40 shows as "String(40)". One declared without a limit arrives with
    // length 0 and is shown as "Memo", like text.
    if (udtName == QLatin1String("varchar"))
        return length > 0 ? QStringLiteral("String") + size : QStringLiteral("Memo");
    if (udtName == QLatin1String("bpchar"))
        return QStringLiteral("FixedChar") + size;
    // PostgreSQL names an array type after its element with a leading underscore, so "_int4"
    // misses the table above and ends here.
    if (udtName.startsWith(QLatin1Char('_')))
        return QStringLiteral("Array");
    // Names, enumerations and other types the server sends as text.
    return QStringLiteral("String");
}

std::vector<ConsoleTable> listConsoleTables(db::Connection &connection,
                                            const std::function<void(const QString &table)> &scanning)
{
    // The backslash makes the underscore literal in LIKE, so "pg_toast" is left out while a schema
    // called "pgdata" stays.
    const db::ResultSet tables = connection.exec(QStringLiteral(
        "SELECT table_schema, table_name FROM information_schema.tables "
        "WHERE table_type = 'BASE TABLE' AND table_schema NOT IN ('pg_catalog', 'information_schema') "
        "AND table_schema NOT LIKE 'pg\\_%' ORDER BY table_name, table_schema"));
    std::vector<ConsoleTable> out;
    for (int t = 0; t < tables.rowCount(); ++t) {
        ConsoleTable table;
        table.schema = tables.text(t, 0);
        table.name = tables.text(t, 1);
        if (scanning)
            scanning(table.name);
        // The schema is part of the filter because two schemas can hold tables of the same name.
        // The coalesce turns the null length of types without one into 0.
        const db::ResultSet columns = connection.exec(
            QStringLiteral(
                "SELECT column_name, udt_name, coalesce(character_maximum_length, 0) "
                "FROM information_schema.columns WHERE table_schema = :schema AND table_name = :name "
                "ORDER BY ordinal_position"),
            {{QStringLiteral("schema"), table.schema}, {QStringLiteral("name"), table.name}});
        for (int c = 0; c < columns.rowCount(); ++c)
            table.columns.push_back(
                {columns.text(c, 0), consoleTypeName(columns.text(c, 1), columns.value(c, 2).toInt())});
        // Table names cannot be bound as parameters in FROM, so they go in as identifier macros.
        // COUNT(*) gives the exact number but makes the server scan the table, so large tables
        // slow the listing.
        db::Query count(connection);
        count.setSql(QStringLiteral("SELECT COUNT(*) cnt FROM &schema.&name"));
        count.setMacro(QStringLiteral("schema"), db::SqlFragment::identifierPart(table.schema));
        count.setMacro(QStringLiteral("name"), db::SqlFragment::identifierPart(table.name));
        count.open();
        table.rows = count.result().value(0, 0).toInt64();
        out.push_back(std::move(table));
    }
    return out;
}

} // namespace zelmo::sqladmin
