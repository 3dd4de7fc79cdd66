#pragma once

// What the database benchmarks share: the server to use, a statement run
// through libpq, and the database layer's settings for the same session.

#include "appcore/db/ConnectionSettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>

namespace zelmo::bench
{

// The first argument, or the ZELMO_TEST_PG* server, or (empty) libpq's PG* variables.
inline QString conninfo(int argc, char **argv)
{
    if (argc > 1)
        return QString::fromLocal8Bit(argv[1]);
    const QByteArray host = qgetenv("ZELMO_TEST_PGHOST");
    if (host.isEmpty())
        return QString();
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=postgres")
        .arg(QString::fromLocal8Bit(host), QString::fromLocal8Bit(qgetenv("ZELMO_TEST_PGPORT")),
             QString::fromLocal8Bit(qgetenv("ZELMO_TEST_PGUSER")));
}

// A session with the server of conninfo(); nullptr (and a message) when it fails.
inline PGconn *connectOrSay(int argc, char **argv)
{
    PGconn *conn = PQconnectdb(conninfo(argc, argv).toLocal8Bit().constData());
    if (PQstatus(conn) == CONNECTION_OK)
        return conn;
    std::fprintf(stderr, "connection failed: %s", PQerrorMessage(conn));
    PQfinish(conn);
    return nullptr;
}

// The floor of a benchmark: the best of `runs` fetches of `sql` by libpq
// alone; -1 when it does not return `rows` rows.
inline double libpqFetchMs(PGconn *conn, const char *sql, int rows, int runs)
{
    double best = 1e12;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        PGresult *r = PQexec(conn, sql);
        const bool complete = PQntuples(r) == rows;
        best = std::min(best, t.nsecsElapsed() / 1e6);
        PQclear(r);
        if (!complete)
            return -1;
    }
    return best;
}

inline bool exec(PGconn *conn, const char *sql)
{
    PGresult *r = PQexec(conn, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", PQerrorMessage(conn));
    PQclear(r);
    return ok;
}

inline db::ConnectionSettings settingsOf(PGconn *conn, const QString &applicationName)
{
    db::ConnectionSettings s;
    s.host = QString::fromLocal8Bit(PQhost(conn));
    s.port = QString::fromLocal8Bit(PQport(conn)).toInt();
    s.user = QString::fromLocal8Bit(PQuser(conn));
    s.database = QString::fromLocal8Bit(PQdb(conn));
    s.password = QString::fromLocal8Bit(PQpass(conn));
    s.applicationName = applicationName;
    return s;
}

} // namespace zelmo::bench
