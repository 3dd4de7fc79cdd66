// Runs the royalty calculation of a quarter over generated data (1 000
// contracts, each with two payees, 5 000 releases, 20 000 titles and
// 1 000 000 sales lines, generated in SQL) and prints the best of three
// runs against two floors measured in the same run:
//   - writing the period's release lines joined to their castings into an
//     unlogged copy of tmpven (one INSERT ... SELECT): the write floor;
//   - one GROUP BY over the period's lines: the read floor.
//
//   bench_statement_run [lines]    (default 1000000)
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   resources: ZELMO_RESOURCES_DIR, else the program folder beside this one
//   ZELMO_BENCH_KEEP_DATABASE=1 leaves the database behind
//   goal: the calculation within 5 times the write floor (ambition: under 15 s)

#include "appcore/db/Connection.h"
#include "bench/DatabaseBenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace zelmo;

namespace
{

constexpr int kRuns = 3;
const QString kDatabase = QStringLiteral("zelmo_bench_statements");

const char *const kData[] = {
    "INSERT INTO societes (idsociete, nom, seuildereglementlocal) VALUES (1, 'Label', 50)",
    "INSERT INTO artists (idad, nom) SELECT g, 'Artiste ' || g FROM generate_series(1, 1000) g",
    "INSERT INTO beneficiaires (idbeneficiaire, idad, nom) SELECT g, g, 'Benef ' || g FROM "
    "generate_series(1, 1000) g",
    "INSERT INTO contrats (idcontrat, idad, idsociete, numero, lettrage, isactive, datedernierecloture, "
    "pctretours,"
    " pctretourssupcourts, tauxcotisationsdrmfr, equivtitre, equivstream, soldeanterieur)"
    " SELECT g, g, 1, 'C' || g, CASE WHEN g % 3 = 0 THEN NULL ELSE 'A' END, true, '2023-12-31', 10, 20, 1, "
    "0.1,"
    " 0.001, 0 FROM generate_series(1, 1000) g",
    "INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, proratad)"
    " SELECT g, g, 50, 100 FROM generate_series(1, 1000) g"
    " UNION ALL SELECT g, g % 1000 + 1, 50, 100 FROM generate_series(1, 1000) g",
    "INSERT INTO paliers (idcontrat, isdefault, name, qtep1, qtep2, qpp1, qpp2, qpp3)"
    " SELECT g, true, 'Default', 1000, 5000, 8, 10, 12 FROM generate_series(1, 1000) g",
    "INSERT INTO projets (idprojet, nom, gererpaliers) SELECT g, 'P' || g, g % 2 = 0 FROM generate_series(1, "
    "2000) g",
    "INSERT INTO supports (idsupport, nom, ref, idprojet, idtypesupport)"
    " SELECT g, 'R' || g, 'REF' || g, g % 2000 + 1, CASE WHEN g % 5 = 0 THEN 2 ELSE 1 END"
    " FROM generate_series(1, 5000) g",
    "INSERT INTO titres (idtitre, nom, idprojet) SELECT g, 'T' || g, g % 2000 + 1 FROM generate_series(1, "
    "20000) g",
    "INSERT INTO castings (idcontrat, idsupport, proratan, proratad, nbtitres)"
    " SELECT (g - 1) % 1000 + 1, g, 100, 100, NULL FROM generate_series(1, 5000) g",
    "INSERT INTO titrecontrat (idtitre, idcontrat, ratio)"
    " SELECT g, (g - 1) % 1000 + 1, 100 FROM generate_series(1, 20000) g",
    "INSERT INTO canauxvente (idcontrat, idtypedistributeur, idbaseprix, coeff, gererreserves, gerersupports,"
    " gerertitres, gererstream, libelle)"
    " SELECT g, 1, 0, 100, true, true, false, false, 'Physique' FROM generate_series(1, 1000) g"
    " UNION ALL SELECT g, NULL, 2, 15, false, false, true, true, 'Numérique' FROM generate_series(1, 1000) g",
    "INSERT INTO distributeurs (iddistributeur, nom, idtypedistributeur) VALUES (1, 'Physique', 1), (2, "
    "'Numérique', 4)",
    "INSERT INTO provisions (idcontrat, datecloture, montant) SELECT g, '2023-06-30', 5 FROM "
    "generate_series(1, 1000) g",
    "INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture)"
    " SELECT g, g, -100, '2023-12-31' FROM generate_series(1, 1000) g",
    // Half release lines (some returns, some abroad), half title lines (a third streams).
    "INSERT INTO ventes (datevente, idsupport, idtitre, qte, ppd, montant, iddistributeur, "
    "idtypedistributeur,"
    " idpays, isstream, tors, date_saisie)"
    " SELECT date '2024-01-01' + (g % 91),"
    "  CASE WHEN g % 2 = 0 THEN g % 5000 + 1 END, CASE WHEN g % 2 = 1 THEN g % 20000 + 1 END,"
    "  CASE WHEN g % 2 = 0 THEN g % 7 - 1 ELSE g % 50 + 1 END, 10,"
    "  CASE WHEN g % 2 = 0 THEN (g % 7 - 1) * 5 ELSE (g % 50 + 1) * 0.0037 END,"
    "  CASE WHEN g % 2 = 0 THEN 1 ELSE 2 END, CASE WHEN g % 2 = 0 THEN 1 WHEN g % 3 = 0 THEN 30 ELSE 4 END,"
    "  CASE WHEN g % 11 = 0 THEN 276 ELSE 250 END, g % 2 = 1 AND g % 3 = 0,"
    "  CASE WHEN g % 2 = 0 THEN 'S' ELSE 'T' END, timestamp '2024-04-02'"
    " FROM generate_series(1, %1) g",
    "ANALYZE",
};

db::ConnectionSettings settings(const QString &database)
{
    return bench::benchSettings(database, QStringLiteral("bench_statement_run"));
}

// Best of kRuns, in seconds; `before` runs untimed before each.
double best(const std::function<void()> &timed, const std::function<void()> &before = {})
{
    double result = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        timed();
        result = std::min(result, t.nsecsElapsed() / 1e9);
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        db::Connection admin(settings(QStringLiteral("postgres")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);

        db::Connection conn(settings(kDatabase));
        conn.connect();
        bench::createProgramSchema(conn);
        for (const char *sql : kData) {
            const QString text = QString::fromUtf8(sql);
            conn.exec(text.contains(QStringLiteral("%1")) ? text.arg(lines) : text);
        }
        conn.exec(QStringLiteral("CREATE UNLOGGED TABLE floorven (LIKE tmpven INCLUDING DEFAULTS)"));

        const double writeFloor = best(
            [&] {
                conn.exec(QStringLiteral(
                    "INSERT INTO floorven (id, idcontrat, qte, montant, datevente, prixu, proratan, proratad)"
                    " SELECT v.idvente, k.idcontrat, v.qte, v.montant, v.datevente, v.ppd, k.proratan, "
                    "k.proratad"
                    " FROM ventes v JOIN castings k ON k.idsupport = v.idsupport"
                    " WHERE v.datevente BETWEEN '2024-01-01' AND '2024-03-31'"));
            },
            [&] { conn.exec(QStringLiteral("TRUNCATE floorven")); });
        const double readFloor = best([&] {
            conn.exec(QStringLiteral("SELECT idsupport, idtitre, sum(montant), sum(qte) FROM ventes"
                                     " WHERE datevente BETWEEN '2024-01-01' AND '2024-03-31' GROUP BY 1, 2"));
        });
        const QString payees =
            QStringLiteral("{") +
            conn.selectValue(QStringLiteral("SELECT string_agg(idbeneficiaire::text, ','"
                                            " ORDER BY idbeneficiaire) FROM beneficiaires"))
                .toString() +
            QStringLiteral("}");
        const double calculation = best([&] {
            conn.exec(
                QStringLiteral("SELECT processdecomptesNew(:p, '{}', false, '1900-01-01', '2024-03-31')"),
                {{QStringLiteral("p"), payees}});
        });
        const qint64 rows = conn.selectValue(QStringLiteral("SELECT count(*) FROM tmpven")).toInt64();

        std::printf("lines: %d, statement lines written: %lld\n", lines, static_cast<long long>(rows));
        std::printf("write floor (INSERT ... SELECT into an unlogged tmpven): %.3f s\n", writeFloor);
        std::printf("read floor (one GROUP BY over the lines):               %.3f s\n", readFloor);
        std::printf("calculation:                                           %.3f s\n", calculation);
        std::printf("ratio to the write floor: %.2f (goal: at most 5.00)\n", calculation / writeFloor);
        std::printf("ratio to the read floor:  %.2f\n", calculation / readFloor);

        conn.disconnect();
        // Kept on request, to study the plans of the run by hand.
        if (qEnvironmentVariableIsEmpty("ZELMO_BENCH_KEEP_DATABASE"))
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_statement_run: %s\n", e.what());
        return 1;
    }
}
