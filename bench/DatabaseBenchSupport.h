#pragma once

// A scratch database holding the program's tables, and the best-of-N
// timing, for the benchmarks that write to the server.
//
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   resources: ZELMO_RESOURCES_DIR, else the program folder beside the benchmark

#include "appcore/db/Connection.h"
#include "appcore/setup/SqlScriptRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace zelmo::bench
{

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

inline QString resourcesDir()
{
    const QString dir = qEnvironmentVariable("ZELMO_RESOURCES_DIR");
    if (!dir.isEmpty())
        return dir;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"));
}

// The set-up scripts, upgradedb(), the audit trail's support and the
// statements scripts, in one transaction (no table is put under the audit
// trail).
inline void createProgramSchema(db::Connection &conn)
{
    conn.exec(QStringLiteral("SELECT set_config('myvars.schema', 'public', false)"));
    conn.exec(QStringLiteral("BEGIN"));
    setup::SqlScriptRunner runner(conn);
    const auto run = [&](const char *file) {
        const setup::ScriptRunResult r = runner.runFile(QDir(resourcesDir()).filePath(QLatin1String(file)));
        if (!r.ok())
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(QLatin1String(file), r.lastError).toStdString());
    };
    for (const char *file :
         {"qelCommonFunctions.sql", "sql-functions.sql", "upgradedb-zelmo.sql", "qelaudittrail.sql"})
        run(file);
    conn.exec(QStringLiteral("SELECT upgradedb(); SELECT addaudittrailsupport()"));
    for (const char *file : {"decomptes-1.0.sql", "decomptes-new.sql"})
        run(file);
    conn.exec(QStringLiteral("COMMIT"));
}

// Drops and creates `database` through a connection to another database.
inline void recreateDatabase(db::Connection &admin, const QString &database)
{
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    admin.exec(QStringLiteral("CREATE DATABASE %1").arg(database));
}

// The best of `runs` timings of `run`, in seconds, `before` run untimed
// ahead of each (to empty the tables, ...).
inline double bestOf(int runs, const std::function<void()> &before, const std::function<void()> &run)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        before();
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace zelmo::bench
