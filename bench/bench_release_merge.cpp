// Merges two releases that carry 200 000 of 1 000 000 sales lines (with
// their codes, track rows and links) and compares it with a plain UPDATE of
// those lines' idsupport, in the same run and the same database.
//
//   bench_release_merge [sales lines]   (server: the ZELMO_TEST_PG* variables)
//   goal: the merge takes at most 3 times the plain UPDATE

#include "appcore/db/Connection.h"
#include "bench/DatabaseBenchSupport.h"
#include "entitylists/RecordMerge.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace zelmo;

namespace
{

constexpr int kRuns = 3;
const QString kDatabase = QStringLiteral("zelmo_bench_release_merge");

// Releases 1 and 2 carry a tenth of the lines each, the other lines spread
// over 1 000 other releases; every release has a UPC code, two tracks and a
// category.
const QString kData = QStringLiteral(R"(
INSERT INTO supports (idsupport, nom, codeean) SELECT g, 'Support ' || g, '37600000' || lpad(g::text, 5, '0')
  FROM generate_series(1, 1002) g;
INSERT INTO titres (idtitre, nom) SELECT g, 'Titre ' || g FROM generate_series(1, 2004) g;
INSERT INTO titresupport (idtitre, idsupport) SELECT 2 * g - 1, g FROM generate_series(1, 1002) g;
INSERT INTO titresupport (idtitre, idsupport) SELECT 2 * g, g FROM generate_series(1, 1002) g;
INSERT INTO titresupport (idtitre, idsupport) VALUES (1, 2);
INSERT INTO codes (codetype, code, idsupport, provider) SELECT 'UPC', codeean, idsupport, 'X' FROM supports;
INSERT INTO ventes (idsupport, qte, montant, datevente)
  SELECT CASE WHEN g <= %1 / 10 THEN 1 WHEN g <= %1 / 5 THEN 2 ELSE 3 + g % 1000 END, 1, 0.5, date '2024-01-01'
  FROM generate_series(1, %1) g;
ANALYZE;
)");

// Puts release 2 and its lines back as they were before a merge.
const QString kRestore = QStringLiteral(R"(
INSERT INTO supports (idsupport, nom, codeean) VALUES (2, 'Support 2', NULL) ON CONFLICT DO NOTHING;
UPDATE ventes SET idsupport = 2 WHERE idvente > %1 / 10 AND idvente <= %1 / 5;
UPDATE ventes SET idsupport = 1 WHERE idvente <= %1 / 10;
)");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        db::Connection admin(
            bench::benchSettings(QStringLiteral("postgres"), QStringLiteral("bench_release_merge")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);
        db::Connection conn(bench::benchSettings(kDatabase, QStringLiteral("bench_release_merge")));
        conn.connect();
        bench::createProgramSchema(conn);
        conn.exec(kData.arg(rows));
        const QString restore = kRestore.arg(rows);

        const double plain = bench::bestOf(
            kRuns,
            [&] {
                conn.exec(restore);
                conn.exec(QStringLiteral("VACUUM ANALYZE ventes"));
            },
            [&] { conn.exec(QStringLiteral("UPDATE ventes SET idsupport = 1 WHERE idsupport IN (1, 2)")); });
        const double merge = bench::bestOf(
            kRuns,
            [&] {
                conn.exec(restore);
                conn.exec(QStringLiteral("VACUUM ANALYZE ventes"));
            },
            [&] {
                entitylists::mergeReleases(conn, {1, 2}, 1);
            });
        const qint64 moved =
            conn.selectValue(QStringLiteral("SELECT count(*) FROM ventes WHERE idsupport = 1")).toInt64();

        conn.disconnect();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));

        std::printf("sales lines: %d, on the two merged releases: %lld\n", rows,
                    static_cast<long long>(moved));
        std::printf("plain UPDATE of their idsupport (floor): %.3f s\n", plain);
        std::printf("release merge: %.3f s\n", merge);
        std::printf("ratio merge / floor: %.2f (goal <= 3)\n", merge / plain);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_release_merge: %s\n", e.what());
        return 2;
    }
    return 0;
}
