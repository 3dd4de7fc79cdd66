/*
 * Describes the test server from the environment, runs administrative SQL on it and gives a test
 * its own database. The server description is read once and shared; ScratchDatabase sends its
 * CREATE and DROP through adminExec, which opens and closes a connection for each call.
 */
#include "tests/support/PgTestServer.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <libpq-fe.h>

namespace zelmo::test {

namespace {

std::string quoteConnValue(const QString &v)
{
    // libpq needs a backslash before a quote or backslash inside a quoted value: a'b becomes
    // 'a\'b'.
    std::string out = "'";
    for (char c : v.toStdString()) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

} // namespace

std::string PgServer::conninfo(const QString &database) const
{
    return "host=" + quoteConnValue(host) + " port=" + std::to_string(port) + " user=" + quoteConnValue(user)
           + " dbname=" + quoteConnValue(database) + " connect_timeout=10";
}

const PgServer &pgServer()
{
    // Read on the first call and kept, so later changes to the environment have no effect. Without
    // a port, available stays false.
    static const PgServer server = [] {
        PgServer s;
        const QString port = qEnvironmentVariable("ZELMO_TEST_PGPORT");
        if (port.isEmpty())
            return s;
        s.available = true;
        s.host = qEnvironmentVariable("ZELMO_TEST_PGHOST", QStringLiteral("127.0.0.1"));
        s.port = port.toInt();
        s.user = qEnvironmentVariable("ZELMO_TEST_PGUSER", QStringLiteral("postgres"));
        return s;
    }();
    return server;
}

std::string adminExec(const std::string &sql)
{
    PGconn *conn = PQconnectdb(pgServer().conninfo(QStringLiteral("postgres")).c_str());
    std::string err;
    if (PQstatus(conn) != CONNECTION_OK) {
        err = PQerrorMessage(conn);
    } else {
        PGresult *res = PQexec(conn, sql.c_str());
        const auto st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            err = PQresultErrorMessage(res);
        PQclear(res);
    }
    PQfinish(conn);
    return err;
}

ScratchDatabase::ScratchDatabase(const QString &templateDb)
{
    // 3 characters plus 20 lower-case hex digits make 23, a name that needs no quoting in SQL.
    m_name = QStringLiteral("zt_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    std::string sql = "CREATE DATABASE " + m_name.toStdString();
    if (!templateDb.isEmpty())
        sql += " TEMPLATE \"" + templateDb.toStdString() + "\"";
    const std::string err = adminExec(sql);
    if (!err.empty())
        ADD_FAILURE() << "cannot create test database: " << err;
}

ScratchDatabase::~ScratchDatabase()
{
    // FORCE ends sessions still open on the database, which would otherwise block the drop.
    adminExec("DROP DATABASE IF EXISTS " + m_name.toStdString() + " WITH (FORCE)");
}

QString fixturePath(const QString &relative)
{
    QString root = qEnvironmentVariable("ZELMO_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(ZELMO_SOURCE_DIR_DEFAULT);
    return QDir(root).filePath(QStringLiteral("tests/fixtures/") + relative);
}

} // namespace zelmo::test
