// Runs the royalty calculation of a quarter over generated data (1 000
// contracts, each with two payees, 5 000 releases, 20 000 titles and
// 1 000 000 sales lines, generated in SQL) and prints the best of three
// runs against three floors measured in the same run:
//   - the run's own finished statement lines, every column, read from a
//     table holding them and written into tmpven after its reset, in one
//     transaction, as a run does: the floor the goal is set against;
//   - writing the period's release lines joined to their castings into an
//     unlogged copy of tmpven (one INSERT ... SELECT): the old write floor;
//   - one GROUP BY over the period's lines: the read floor.
// It also prints the time of each phase of the best run (between its
// "status: " notices) and, the same quarter grown to 2 500 000 lines, that
// run's time against the first.
//
//   bench_statement_run [lines] [grown lines]   (defaults 1000000 2500000; 0: no grown run)
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   resources: ZELMO_RESOURCES_DIR, else the program folder beside this one
//   ZELMO_BENCH_KEEP_DATABASE=1 leaves the database behind
//   goals: the calculation within 3 times the statement-lines floor; the
//   grown run within 2.6 times the first
//   The work tables are vacuumed, untimed, before each timed run, so that
//   each one starts from the settled tables a quarterly run finds.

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
    " FROM generate_series(%1, %2) g",
    "ANALYZE",
};

const QStringList kWorkTables = {QStringLiteral("tmplistebenefs"), QStringLiteral("tmpbenef"),
                                 QStringLiteral("tmpctr"),         QStringLiteral("tmpven"),
                                 QStringLiteral("tmpprojets"),     QStringLiteral("tmperrors"),
                                 QStringLiteral("tmpcalcul"),      QStringLiteral("debug")};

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

struct Phase {
    QString name;
    double seconds = 0;
};

// One calculation: its time and that of each phase, from its "status: "
// notice to the next one (the last one to the end of the statement, its
// commit included).
struct Calculation {
    double seconds = 1e300;
    std::vector<Phase> phases;
};

Calculation calculate(db::Connection &conn, const QString &payees)
{
    QElapsedTimer t;
    std::vector<std::pair<QString, qint64>> marks;
    conn.setNoticeHandler([&](const db::Notice &n) {
        if (n.message.startsWith(QStringLiteral("status: ")))
            marks.emplace_back(n.message.mid(8), t.nsecsElapsed());
    });
    t.start();
    conn.exec(QStringLiteral("SELECT processdecomptesNew(:p, '{}', false, '1900-01-01', '2024-03-31')"),
              {{QStringLiteral("p"), payees}});
    const qint64 end = t.nsecsElapsed();
    conn.setNoticeHandler({});
    Calculation c;
    c.seconds = end / 1e9;
    if (!marks.empty() && marks.front().second > 0)
        c.phases.push_back({QStringLiteral("(before the first phase)"), marks.front().second / 1e9});
    for (size_t i = 0; i < marks.size(); ++i) {
        const qint64 until = i + 1 < marks.size() ? marks[i + 1].second : end;
        c.phases.push_back({marks[i].first, (until - marks[i].second) / 1e9});
    }
    return c;
}

void vacuumWorkTables(db::Connection &conn)
{
    conn.exec(QStringLiteral("VACUUM ") + kWorkTables.join(QStringLiteral(", ")));
}

Calculation bestCalculation(db::Connection &conn, const QString &payees)
{
    Calculation result;
    for (int i = 0; i < kRuns; ++i) {
        vacuumWorkTables(conn);
        Calculation c = calculate(conn, payees);
        if (c.seconds < result.seconds)
            result = std::move(c);
    }
    return result;
}

void printPhases(const Calculation &c)
{
    for (const Phase &p : c.phases)
        std::printf("  %s %7.3f s\n", p.name.leftJustified(40).toUtf8().constData(), p.seconds);
}

void insertSales(db::Connection &conn, int from, int to)
{
    for (const char *sql : kData) {
        const QString text = QString::fromUtf8(sql);
        if (text.contains(QStringLiteral("%1")))
            conn.exec(text.arg(from).arg(to));
    }
    conn.exec(QStringLiteral("ANALYZE ventes"));
}

qint64 statementLines(db::Connection &conn)
{
    return conn.selectValue(QStringLiteral("SELECT count(*) FROM tmpven")).toInt64();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int grown = argc > 2 ? std::atoi(argv[2]) : 2500000;
    try {
        db::Connection admin(settings(QStringLiteral("postgres")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);

        db::Connection conn(settings(kDatabase));
        conn.connect();
        bench::createProgramSchema(conn);
        for (const char *sql : kData) {
            const QString text = QString::fromUtf8(sql);
            conn.exec(text.contains(QStringLiteral("%1")) ? text.arg(1).arg(lines) : text);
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
        // Untimed: every timed run then replaces the results of a run before
        // it, as a quarterly run does.
        calculate(conn, payees);
        const Calculation calculation = bestCalculation(conn, payees);
        const qint64 rows = statementLines(conn);

        // The run's own lines, as it left them, rewritten as a run writes them.
        conn.exec(QStringLiteral("CREATE TABLE finishedven AS SELECT * FROM tmpven"));
        const double linesFloor = best(
            [&] {
                conn.execScript(QStringLiteral("BEGIN; SELECT decomptesreset();"
                                             " INSERT INTO tmpven SELECT * FROM finishedven; COMMIT;"));
            },
            [&] { vacuumWorkTables(conn); });

        std::printf("lines: %d, statement lines written: %lld\n", lines, static_cast<long long>(rows));
        std::printf("statement-lines floor (the run's lines, every column, into tmpven after its reset,"
                    " one transaction): %.3f s\n",
                    linesFloor);
        std::printf(
            "old write floor (INSERT ... SELECT of 8 columns into an unlogged copy of tmpven): %.3f s\n",
            writeFloor);
        std::printf("read floor (one GROUP BY over the lines): %.3f s\n", readFloor);
        std::printf("calculation: %.3f s\n", calculation.seconds);
        std::printf("ratio to the statement-lines floor: %.2f (goal: at most 3.00)\n",
                    calculation.seconds / linesFloor);
        std::printf("ratio to the old write floor: %.2f\n", calculation.seconds / writeFloor);
        std::printf("ratio to the read floor: %.2f\n", calculation.seconds / readFloor);
        std::printf("phases of the best run:\n");
        printPhases(calculation);

        if (grown > lines) {
            insertSales(conn, lines + 1, grown);
            const Calculation big = bestCalculation(conn, payees);
            std::printf("grown to %d lines, statement lines written: %lld\n", grown,
                        static_cast<long long>(statementLines(conn)));
            std::printf("calculation: %.3f s, %.2f times the %d-line run (goal: at most 2.60)\n", big.seconds,
                        big.seconds / calculation.seconds, lines);
            std::printf("phases of the best run:\n");
            printPhases(big);
        }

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
