// The list of imports on 200 unlocked imports over 2 000 000 sales lines,
// 5 % of them without a territory, a release or a title, against a floor
// measured in the same run on the same lines: one
//   SELECT idimport, sum(montant), sum(originalamount) FROM ventes GROUP BY idimport
//
//   bench_imports_list [lines]
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   goal: the list within 3 times its floor

#include "DatabaseBenchSupport.h"

#include "salesimports/ImportsList.h"

#include <cstdio>
#include <cstdlib>

using namespace zelmo;

namespace
{

const QString kDatabase = QStringLiteral("zelmo_bench_imports_list");

// 200 imports; one line in twenty lacks its territory, its release or its
// title (in turn), with a few distinct texts and keys per import.
const QString kLines = QStringLiteral(
    "INSERT INTO imports (idimport, type, filename, dateimport) "
    "SELECT i, 'VENTES', 'f' || i || '.csv', CURRENT_DATE FROM generate_series(1, 200) i; "
    "INSERT INTO ventes (idimport, tors, montant, originalamount, idpays, idsupport, idtitre, country_text, "
    "upc, "
    "rcode1, isrc, tcode1, title, artists) "
    "SELECT 1 + n % 200, CASE WHEN n % 2 = 0 THEN 'S' ELSE 'T' END, 1.5, 1.0, "
    "  CASE WHEN n % 60 = 0 THEN NULL ELSE 1 END, "
    "  CASE WHEN n % 60 = 20 THEN NULL ELSE 1 END, "
    "  CASE WHEN n % 60 = 41 THEN NULL ELSE 1 END, "
    "  'pays ' || (n / 200) % 7, lpad(((n / 200) % 50)::text, 13, '0'), 'R' || (n / 200) % 50, "
    "  'FRX' || (n / 200) % 50, 'T' || (n / 200) % 50, 'Titre ' || (n / 200) % 50, 'Artiste' "
    "FROM generate_series(1, %1) n; "
    "SELECT setval('imports_id_seq', 200)");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 2000000;
    try {
        db::Connection admin(
            bench::benchSettings(QStringLiteral("postgres"), QStringLiteral("bench_imports_list")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);

        db::Connection conn(bench::benchSettings(kDatabase, QStringLiteral("bench_imports_list")));
        conn.connect();
        bench::createProgramSchema(conn);
        conn.execScript(kLines.arg(lines));
        conn.exec(QStringLiteral("VACUUM ANALYZE ventes"));
        conn.exec(QStringLiteral("VACUUM ANALYZE imports"));

        const QString floorSql = QStringLiteral(
            "SELECT idimport, sum(montant), sum(originalamount) FROM ventes GROUP BY idimport");
        const QString listSql = salesimports::importsListSql();
        int rows = 0;
        const double floor = bench::bestOf(
            3, [] {}, [&] { conn.exec(floorSql); });
        const double list = bench::bestOf(
            3, [] {}, [&] { rows = conn.exec(listSql).rowCount(); });

        if (qEnvironmentVariableIsSet("ZELMO_BENCH_EXPLAIN")) {
            const db::ResultSet plan = conn.exec(QStringLiteral("EXPLAIN ANALYZE ") + listSql);
            for (int r = 0; r < plan.rowCount(); ++r)
                std::printf("%s\n", plan.text(r, 0).toUtf8().constData());
        }
        std::printf("lines: %d, imports listed: %d\n", lines, rows);
        std::printf("sums per import (floor): %.3f s\n", floor);
        std::printf("list of imports:         %.3f s\n", list);
        std::printf("ratio: %.2f (goal: at most 3.00)\n", list / floor);

        conn.disconnect();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_imports_list: %s\n", e.what());
        return 1;
    }
}
