/*
 * Builds the program's schema on the test server and reads it back for comparison. createSchema
 * opens a connection and has runSetup apply the scripts in one transaction, while schemaTemplate
 * does this once for a given set of script contents and keeps the result as a template database
 * that scratch databases can be copied from. catalogueSnapshot turns a schema into sorted lines of
 * text, and loadDemo runs the demo data script. Errors travel as strings, where empty means
 * success.
 */
#include "tests/support/SchemaSetup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <libpq-fe.h>

#include <memory>

namespace zelmo::test
{

namespace
{

using PgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;

QString sourceRoot()
{
    const QString root = qEnvironmentVariable("ZELMO_SOURCE_DIR");
    return root.isEmpty() ? QStringLiteral(ZELMO_SOURCE_DIR_DEFAULT) : root;
}

// The set-up scripts in the order the start-up runs them, with the calls
// that follow each.
const QStringList &setupScripts()
{
    // Positions matter: runSetup picks scripts by index, and schemaTemplate hashes the contents in
    // this order.
    static const QStringList files = {
        QStringLiteral("qelCommonFunctions.sql"), QStringLiteral("sql-functions.sql"),
        QStringLiteral("upgradedb-zelmo.sql"),    QStringLiteral("qelaudittrail.sql"),
        QStringLiteral("decomptes-1.0.sql"),      QStringLiteral("decomptes-new.sql"),
    };
    return files;
}

bool readFile(const QString &path, QByteArray &out, std::string &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path.toStdString();
        return false;
    }
    out = f.readAll();
    return true;
}

// Runs `sql` (one or several statements, no parameters); false with the
// server's message in `error` when it fails.
bool run(PGconn *conn, const QByteArray &sql, std::string &error, const std::string &where = {})
{
    // PQexec takes a whole script, stops at the first statement that fails and returns only the
    // last result. A script holding nothing but comments gives PGRES_EMPTY_QUERY, which counts as
    // success.
    PGresult *res = PQexec(conn, sql.constData());
    const auto st = PQresultStatus(res);
    const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY;
    if (!ok)
        error = (where.empty() ? std::string() : where + ": ") + PQresultErrorMessage(res);
    PQclear(res);
    return ok;
}

// `text` quoted by libpq as a literal or as an identifier.
QByteArray quoted(PGconn *conn, const QString &text, char *(*quote)(PGconn *, const char *, size_t))
{
    const QByteArray utf8 = text.toUtf8();
    // The quoted text, with its surrounding quotes, is allocated by libpq, so it is copied and
    // then released with PQfreemem.
    char *q = quote(conn, utf8.constData(), utf8.size());
    QByteArray out(q);
    PQfreemem(q);
    return out;
}

QByteArray literal(PGconn *conn, const QString &text)
{
    return quoted(conn, text, &PQescapeLiteral);
}

QByteArray identifier(PGconn *conn, const QString &text)
{
    return quoted(conn, text, &PQescapeIdentifier);
}

// Prepares the session, then runs the scripts and their calls inside one transaction, so that a
// failure part way is rolled back. On failure `error` holds the message, prefixed with the step's
// name where one is given.
bool runSetup(PGconn *conn, const QString &schema, std::string &error)
{
    const QByteArray schemaLit = literal(conn, schema);
    // The false argument makes both settings last for the session instead of one transaction. With
    // `schema` first in search_path, unqualified names resolve there before main.
    const QByteArray session = "SELECT set_config('myvars.owner', current_user, false);"
                               "SELECT set_config('myvars.schema', " +
                               schemaLit + ", false);" + "SET search_path TO " + identifier(conn, schema) +
                               ", main;";
    if (!run(conn, session, error, "session") || !run(conn, "BEGIN", error))
        return false;
    const QStringList &files = setupScripts();
    QByteArray text;
    auto script = [&](int i) {
        return readFile(resourcePath(files.at(i)), text, error) &&
               run(conn, text, error, files.at(i).toStdString());
    };
    // The && chain stops at the first failing step, and its order counts: upgradedb() is called
    // right after the third script, and addaudittrailsupport() right after the fourth. The audit
    // query then takes the schema's tables not yet listed in audit.tableslist, minus the named
    // exceptions and those starting with tmp. It runs before the last two scripts, so tables they
    // create are not picked up by it.
    const bool ok =
        script(0) && script(1) && script(2) && run(conn, "SELECT upgradedb()", error, "upgradedb()") &&
        script(3) && run(conn, "SELECT addaudittrailsupport()", error, "addaudittrailsupport()") &&
        run(conn,
            "SELECT audit.audit_table(tablename) FROM (SELECT tablename FROM pg_tables WHERE schemaname = " +
                schemaLit +
                " EXCEPT SELECT auditedtable FROM audit.tableslist) t"
                " WHERE tablename NOT IN ('debug', 'pays', 'sprd', 'secretkey') AND tablename NOT LIKE 'tmp%'",
            error, "audit") &&
        script(4) && script(5) && run(conn, "COMMIT", error, "commit");
    // run writes `error` only when it fails, so a successful ROLLBACK keeps the message of the
    // step that broke.
    if (!ok)
        run(conn, "ROLLBACK", error);
    return ok;
}

} // namespace

QString resourcePath(const QString &file)
{
    return QDir(sourceRoot()).filePath(QStringLiteral("resources/") + file);
}

db::ConnectionSettings programSettings(const QString &database, const QString &schema)
{
    db::ConnectionSettings s;
    s.host = pgServer().host;
    s.port = pgServer().port;
    s.user = pgServer().user;
    s.database = database;
    s.applicationName = QStringLiteral("zelmo-test");
    // Same order as the search_path that runSetup uses while building the schema.
    s.searchPath = {schema, QStringLiteral("main")};
    return s;
}

// Returns the error text, or an empty string once the set-up is committed. The connection closes
// on return, leaving no session behind in the database.
std::string createSchema(const std::string &conninfo, const QString &schema)
{
    PgConn conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return PQerrorMessage(conn.get());
    std::string error;
    runSetup(conn.get(), schema, error);
    return error;
}

QString schemaTemplate()
{
    // Set only after success, so later calls in this process return at once while a failed build
    // is tried again.
    static QString name;
    if (!name.isEmpty())
        return name;

    // The name depends on the scripts' contents, so an edited script leads to a new template
    // instead of a stale one. 13 characters of prefix and 12 hex digits make 25, well under
    // PostgreSQL's 63-byte limit for names.
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const QString &f : setupScripts()) {
        QFile file(resourcePath(f));
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    const QString candidate =
        QStringLiteral("zelmo_schema_") + QString::fromLatin1(hash.result().toHex().left(12));

    // One process builds the template while the others wait on the lock,
    // then find it ready (marked as a template once complete).
    PgConn admin(PQconnectdb(pgServer().conninfo(QStringLiteral("postgres")).c_str()), &PQfinish);
    if (PQstatus(admin.get()) != CONNECTION_OK) {
        ADD_FAILURE() << "schema template: " << PQerrorMessage(admin.get());
        return {};
    }
    std::string error;
    // Advisory locks are scoped to a database, so this works because each builder connects to
    // postgres and uses the same key. The lock belongs to the session, so the server also frees it
    // if the process dies.
    run(admin.get(), "SELECT pg_advisory_lock(702350099)", error);
    const QByteArray lit = literal(admin.get(), candidate);
    const QByteArray ident = identifier(admin.get(), candidate);
    PGresult *res = PQexec(admin.get(), "SELECT datistemplate FROM pg_database WHERE datname = " + lit);
    const bool exists = PQntuples(res) == 1;
    // A database that exists without the template mark comes from a build that did not finish; it
    // is dropped and built again below.
    const bool ready = exists && QByteArray(PQgetvalue(res, 0, 0)) == "t";
    PQclear(res);
    bool ok = ready;
    if (!ready) {
        if (exists)
            run(admin.get(), "DROP DATABASE " + ident + " WITH (FORCE)", error);
        ok = run(admin.get(), "CREATE DATABASE " + ident, error, "create template");
        if (ok) {
            // The template mark is set last, once createSchema has reported no error, since other
            // processes take it as proof of a complete build. createSchema has closed its
            // connection by then, which matters because PostgreSQL refuses to copy a database that
            // has other sessions open.
            error = createSchema(pgServer().conninfo(candidate));
            ok = error.empty() && run(admin.get(), "ALTER DATABASE " + ident + " IS_TEMPLATE true", error);
        }
    }
    // Reached on success and failure alike, so waiting processes can go on before this one reports
    // its result.
    run(admin.get(), "SELECT pg_advisory_unlock(702350099)", error);
    if (!ok) {
        ADD_FAILURE() << "schema template: " << error;
        return {};
    }
    name = candidate;
    return name;
}

// Gives one line per catalogue object, prefixed with its kind, so two schemas can be compared as
// lists. Returns an empty list and records a test failure when the connection or the query fails.
QStringList catalogueSnapshot(const std::string &conninfo, const QString &schema)
{
    PgConn conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        ADD_FAILURE() << PQerrorMessage(conn.get());
        return {};
    }
    const QByteArray ns = literal(conn.get(), schema);
    // Function bodies are reduced to an md5, and index definitions lose their schema prefix so
    // that the schema's name does not show up as a difference. Triggers PostgreSQL makes itself,
    // such as those behind foreign keys, are left out. The row counts go through query_to_xml
    // because plain SQL cannot take a table name from a value: a pays table with 3 rows gives
    // "rows pays 3", and a listed table that does not exist gives no line. The final ORDER BY
    // sorts the whole union.
    const QByteArray sql = R"(
        SELECT 'column ' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod)
               || CASE WHEN a.attnotnull THEN ' not null' ELSE '' END
               || coalesce(' default ' || pg_get_expr(d.adbin, d.adrelid), '')
               || coalesce(' sequence ' || pg_get_serial_sequence(quote_ident(n.nspname) || '.' || quote_ident(c.relname), a.attname), '')
        FROM pg_attribute a
        JOIN pg_class c ON c.oid = a.attrelid AND c.relkind = 'r'
        JOIN pg_namespace n ON n.oid = c.relnamespace
        LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
        WHERE n.nspname = )" +
                           ns + R"( AND a.attnum > 0 AND NOT a.attisdropped
        UNION ALL
        SELECT 'constraint ' || c.relname || '.' || k.conname || ' ' || pg_get_constraintdef(k.oid)
               || CASE WHEN k.convalidated THEN '' ELSE ' (not validated)' END
        FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE n.nspname = )" +
                           ns + R"(
        UNION ALL
        SELECT 'index ' || indexname || ' ' || replace(indexdef, schemaname || '.', '')
        FROM pg_indexes WHERE schemaname = )" +
                           ns + R"(
        UNION ALL
        SELECT 'trigger ' || c.relname || '.' || t.tgname
        FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE n.nspname = )" +
                           ns + R"( AND NOT t.tgisinternal
        UNION ALL
        SELECT 'sequence ' || c.relname
        FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
        WHERE n.nspname = )" +
                           ns + R"( AND c.relkind = 'S'
        UNION ALL
        SELECT 'function ' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ') ' || md5(p.prosrc)
        FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
        WHERE n.nspname = )" +
                           ns + R"(
        UNION ALL
        SELECT 'rows ' || t || ' ' || (xpath('/row/c/text()',
               query_to_xml(format('SELECT count(*) AS c FROM %I.%I', )" +
                           ns + R"(, t), false, true, '')))[1]::text
        FROM unnest(ARRAY['typesdistributeurs', 'baseprix', 'pays', 'groupesdepays', 'paysingdp',
                          'naturescontrats', 'genresmusicaux', 'categoriessupports', 'typessupports', 'config']) t
        WHERE to_regclass(quote_ident()" +
                           ns + R"() || '.' || t) IS NOT NULL
        ORDER BY 1)";
    PGresult *res = PQexec(conn.get(), sql.constData());
    QStringList out;
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        ADD_FAILURE() << PQresultErrorMessage(res);
    else
        for (int i = 0; i < PQntuples(res); ++i)
            out << QString::fromUtf8(PQgetvalue(res, i, 0));
    PQclear(res);
    return out;
}

std::string loadDemo(const std::string &conninfo)
{
    PgConn conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return PQerrorMessage(conn.get());
    std::string error;
    QByteArray text;
    // The file goes to the server in one PQexec call, so unless it has transaction commands of its
    // own, a failing statement undoes the ones before it.
    if (readFile(QDir(sourceRoot()).filePath(QStringLiteral("tests/fixtures/demo/demo.sql")), text, error))
        run(conn.get(), text, error, "demo.sql");
    return error;
}

} // namespace zelmo::test
