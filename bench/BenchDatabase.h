#pragma once

// What the benchmarks that talk to the test server share: the connection
// settings of a database there and the folder of the program's scripts.
#include "appcore/db/Connection.h"
#include "appcore/db/ConnectionSettings.h"
#include "appcore/setup/SqlScriptRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <stdexcept>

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

// The program's schema in `public` of `conn`'s database, in one
// transaction: the set-up scripts, upgradedb() and the statements scripts.
inline void createProgramSchema(db::Connection &conn)
{
    conn.exec(QStringLiteral("SELECT set_config('myvars.schema', 'public', false)"));
    conn.exec(QStringLiteral("BEGIN"));
    setup::SqlScriptRunner runner(conn);
    auto run = [&](const char *file) {
        const setup::ScriptRunResult r =
            runner.runFile(QDir(benchResourcesDir()).filePath(QLatin1String(file)));
        if (!r.ok())
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(QLatin1String(file), r.lastError).toStdString());
    };
    for (const char *file : {"qelCommonFunctions.sql", "sql-functions.sql", "upgradedb-zelmo.sql"})
        run(file);
    conn.exec(QStringLiteral("SELECT upgradedb()"));
    for (const char *file : {"decomptes-1.0.sql", "decomptes-new.sql"})
        run(file);
    conn.exec(QStringLiteral("COMMIT"));
}

} // namespace zelmo::bench
