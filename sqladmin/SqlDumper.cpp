/*
 * Writes a script that restores the data of the current schema, made only from queries on the
 * given connection. dumpToFile empties all the tables listed by dumpedTables in one statement,
 * writes their rows as INSERTs fed by JSON, then sets the sequences. The output goes through
 * QSaveFile, so an existing file is replaced only at commit() and an exception on the way leaves
 * it as it was.
 */
#include "sqladmin/SqlDumper.h"

#include "appcore/db/Connection.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

// Bounds both the batch held in memory and the length of one statement: 1200 rows give INSERTs of
// 500, 500 and 200.
constexpr int kRowsPerInsert = 500;

// Doubling the quotes is enough because the script turns standard_conforming_strings on, which
// makes a backslash an ordinary character: l'été becomes 'l''été'.
QString literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Tables of the session's schema that the backup holds, as qualified,
// quoted names, with their insertable columns.
struct DumpedTable {
    QString name;
    QString qualified;
    QString columns;
};

std::vector<DumpedTable> dumpedTables(db::Connection &connection)
{
    // Generated columns are left out since PostgreSQL refuses values for them. A dropped column
    // keeps its pg_attribute entry, and system columns have negative numbers, hence the other two
    // tests. Kinds 'r' and 'p' are ordinary and partitioned tables.
    const db::ResultSet rows = connection.exec(QStringLiteral(
        "SELECT c.relname, quote_ident(n.nspname) || '.' || quote_ident(c.relname), "
        "       (SELECT string_agg(quote_ident(a.attname), ',' ORDER BY a.attnum) FROM pg_attribute a "
        "         WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped AND a.attgenerated = '') "
        "  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        " WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
        "   AND c.relname NOT LIKE 'tmp%' AND c.relname <> 'debug' "
        " ORDER BY c.relname"));
    std::vector<DumpedTable> tables;
    for (int r = 0; r < rows.rowCount(); ++r)
        tables.push_back({rows.text(r, 0), rows.text(r, 1), rows.text(r, 2)});
    return tables;
}

} // namespace

SqlDumper::SqlDumper(db::Connection &connection) : m_connection(connection)
{
}

void SqlDumper::dumpToFile(const QString &file)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Impossible d'écrire %1 : %2")
                                     .arg(file, out.errorString())
                                     .toUtf8()
                                     .toStdString());
    auto write = [&out](const QString &text) { out.write(text.toUtf8()); };

    const std::vector<DumpedTable> tables = dumpedTables(m_connection);
    write(QStringLiteral("-- Zelmo backup\nSET standard_conforming_strings = on;\n"
                         "SET client_encoding = 'UTF8';\n"
                         // Triggers (audit trail) and foreign keys stay quiet while the rows come back.
                         "SET session_replication_role = replica;\n"));
    // One TRUNCATE names every table because PostgreSQL refuses to empty a table that a foreign
    // key references unless the referencing table is in the same command. With no table the
    // statement would not parse.
    if (!tables.empty()) {
        QStringList names;
        for (const DumpedTable &t : tables)
            names << t.qualified;
        write(QStringLiteral("TRUNCATE TABLE ") + names.join(QStringLiteral(", ")) + QStringLiteral(";\n"));
    }

    int done = 0;
    for (const DumpedTable &t : tables) {
        // Counts the tables already finished: four tables report 0, 25, 50 and 75, and 100 comes
        // only after the sequences.
        if (m_progress)
            m_progress(t.name, done * 100 / int(tables.size()));
        ++done;
        QStringList batch;
        // Called at each full batch and once after the last row for the remainder; an empty table
        // therefore writes no INSERT.
        auto flush = [&] {
            if (batch.isEmpty())
                return;
            // OVERRIDING SYSTEM VALUE lets saved values into identity columns, and
            // jsonb_populate_recordset turns each JSON object back into the table's column types.
            // A single arg() call replaces all markers in one pass, so a "%1" inside the data
            // stays as it is.
            write(QStringLiteral("INSERT INTO %1 (%2) OVERRIDING SYSTEM VALUE SELECT %2 FROM "
                                 "jsonb_populate_recordset(NULL::%1, %3);\n")
                      .arg(t.qualified, t.columns,
                           literal(QLatin1Char('[') + batch.join(QLatin1Char(',')) + QLatin1Char(']'))));
            batch.clear();
        };
        // ONLY leaves out the rows of child tables and partitions; those in this schema are listed
        // as tables themselves, and their rows would otherwise be written twice.
        m_connection.forEachRow(QStringLiteral("SELECT to_jsonb(t)::text FROM ONLY %1 t").arg(t.qualified),
                                {}, [&](const db::ResultSet &row) {
                                    batch << row.text(0, 0);
                                    if (batch.size() >= kRowsPerInsert)
                                        flush();
                                    return true;
                                });
        flush();
    }

    // A sequence never used has a NULL last_value: it gets its start value with false, so nextval
    // returns that very value. Otherwise true makes nextval go one step further: 41 with a step of
    // 1 gives 42.
    const db::ResultSet sequences = m_connection.exec(
        QStringLiteral("SELECT format('SELECT setval(%L, %s, %s);', quote_ident(schemaname) || '.' || "
                       "quote_ident(sequencename), "
                       "              COALESCE(last_value, start_value), CASE WHEN last_value IS NULL THEN "
                       "'false' ELSE 'true' END) "
                       "  FROM pg_sequences WHERE schemaname = current_schema() ORDER BY sequencename"));
    for (int r = 0; r < sequences.rowCount(); ++r)
        write(sequences.text(r, 0) + QLatin1Char('\n'));
    write(QStringLiteral("SET session_replication_role = DEFAULT;\n"));
    if (m_progress)
        m_progress(QString(), 100);
    // QSaveFile remembers a failed write, so commit() also reports the errors of the write calls
    // above, whose results are not tested.
    if (!out.commit())
        throw std::runtime_error(QStringLiteral("Impossible d'écrire %1 : %2")
                                     .arg(file, out.errorString())
                                     .toUtf8()
                                     .toStdString());
}

} // namespace zelmo::sqladmin
