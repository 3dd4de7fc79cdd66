#pragma once

// What the benchmarks that talk to the test server share: the connection
// settings of a database there and the folder of the program's scripts.
#include "appcore/db/Connection.h"
#include "appcore/db/ConnectionSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace zelmo::bench
{

// Settings for `database` on the server of the ZELMO_TEST_PG* variables
// (scripts/with-test-pg.sh sets them), with the program's search path.
inline db::ConnectionSettings benchSettings(const QString &database, const QString &applicationName)
{
    db::ConnectionSettings s;
    s.host = qEnvironmentVariable("ZELMO_TEST_PGHOST", QStringLiteral("127.0.0.1"));
    s.port = qEnvironmentVariable("ZELMO_TEST_PGPORT", QStringLiteral("5432")).toInt();
    s.user = qEnvironmentVariable("ZELMO_TEST_PGUSER", QStringLiteral("postgres"));
    s.database = database;
    s.applicationName = applicationName;
    s.searchPath = {QStringLiteral("public"), QStringLiteral("main")};
    return s;
}

// ZELMO_RESOURCES_DIR, else the program folder beside the benchmark's.
inline QString benchResourcesDir()
{
    const QString dir = qEnvironmentVariable("ZELMO_RESOURCES_DIR");
    if (!dir.isEmpty())
        return dir;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
}

// Drops `database` when it exists and creates it empty, over `admin`.
inline void recreateBenchDatabase(db::Connection &admin, const QString &database)
{
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    admin.exec(QStringLiteral("CREATE DATABASE %1").arg(database));
}

} // namespace zelmo::bench
