// Inserts 1 000 000 sales lines into `ventes` the way the sales import's
// validation does (INSERT ... SELECT from a staging table), first with the
// table outside the audit trail, then under it, in the same run, and prints
// both times and their ratio. The unaudited insert is the floor.
//
//   bench_audit_ventes [rows]    (default 1000000)
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   resources: ZELMO_RESOURCES_DIR, else the program folder beside this one
//   goal: the audited insert within 2 times the unaudited one

#include "appcore/db/Connection.h"
#include "appcore/setup/SqlScriptRunner.h"
#include "bench/BenchDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace zelmo;

namespace
{

constexpr int kRuns = 3;
const QString kDatabase = QStringLiteral("zelmo_bench_audit");

// Realistic line contents: a digital distributor's statement.
const QString kStaging = QStringLiteral(
    "CREATE TEMP TABLE staging AS SELECT (g % 5) + 1 AS qte, round((random() * 10)::numeric, 4)::float8 AS "
    "montant,"
    " date '2024-01-01' + (g % 90) AS datevente, 'Believe - Spotify' AS source, 250 AS idpays, 1 AS "
    "iddistributeur,"
    " 1 AS idimport, (g % 3 = 0) AS isstream, '37601234' || lpad((g % 9000)::text, 5, '0') AS upc,"
    " 'FRQEL21' || lpad((g % 37000)::text, 5, '0') AS isrc, 'Titre ' || (g % 37000) AS title,"
    " 'Artiste ' || (g % 3000) AS artists, 'EUR' AS currency, random() * 10 AS originalamount,"
    " '0|Sheet1|0|ventes' AS tmpzoneid, g AS linenumber, 'T' AS tors, 'FR' AS country_text"
    " FROM generate_series(1, %1) g");
const QString kInsert = QStringLiteral("INSERT INTO ventes (qte, montant, datevente, source, idpays, "
                                       "iddistributeur, idimport, isstream, upc, isrc,"
                                       " title, artists, currency, originalamount, tmpzoneid, linenumber, "
                                       "tors, country_text) SELECT * FROM staging");

db::ConnectionSettings settings(const QString &database)
{
    return bench::benchSettings(database, QStringLiteral("bench_audit_ventes"));
}

void createSchema(db::Connection &conn)
{
    conn.exec(QStringLiteral("SELECT set_config('myvars.schema', 'public', false)"));
    conn.exec(QStringLiteral("BEGIN"));
    setup::SqlScriptRunner runner(conn);
    for (const char *file :
         {"qelCommonFunctions.sql", "sql-functions.sql", "upgradedb-zelmo.sql", "qelaudittrail.sql"}) {
        const setup::ScriptRunResult r =
            runner.runFile(QDir(bench::benchResourcesDir()).filePath(QLatin1String(file)));
        if (!r.ok())
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(QLatin1String(file), r.lastError).toStdString());
    }
    conn.exec(QStringLiteral("SELECT upgradedb(); SELECT addaudittrailsupport(); COMMIT"));
}

// Best of kRuns inserts into an emptied table, in seconds.
double timeInserts(db::Connection &conn)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        conn.exec(QStringLiteral("SELECT set_config('myvars.skipaudit', 'TRUE', false)"));
        conn.exec(QStringLiteral("TRUNCATE ventes, audit.logged_actions, audit.logged_rows; CHECKPOINT"));
        conn.exec(QStringLiteral("SELECT set_config('myvars.skipaudit', 'FALSE', false)"));
        QElapsedTimer t;
        t.start();
        conn.exec(kInsert);
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        db::Connection admin(settings(QStringLiteral("postgres")));
        admin.connect();
        bench::recreateBenchDatabase(admin, kDatabase);

        db::Connection conn(settings(kDatabase));
        conn.connect();
        createSchema(conn);
        conn.exec(kStaging.arg(rows));

        const double plain = timeInserts(conn);
        conn.exec(QStringLiteral("SELECT audit.audit_table('ventes')"));
        const double audited = timeInserts(conn);
        const qint64 logged =
            conn.selectValue(QStringLiteral("SELECT count(*) FROM audit.logged_rows")).toInt64();

        std::printf("rows: %d (rows logged by the last audited insert: %lld)\n", rows,
                    static_cast<long long>(logged));
        std::printf("insert without audit (floor): %.3f s\n", plain);
        std::printf("insert under audit:           %.3f s\n", audited);
        std::printf("ratio: %.2f (goal: at most 2.00)\n", audited / plain);

        conn.disconnect();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_audit_ventes: %s\n", e.what());
        return 1;
    }
}
