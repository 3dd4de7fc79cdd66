// Runs a 200 000-row query as the query catalogue does (worker connection),
// shows it in the result grid and in a pivot with two row fields and one data
// field, and compares the whole with fetching the same rows through libpq
// alone, in the same run.
//
//   bench_query_results [conninfo]   (default: the ZELMO_TEST_PG* server, or libpq's PG* variables)
//   goal: shown in the grid and the pivot within 3 times the libpq fetch

#include "appcore/data/PivotModel.h"
#include "appcore/db/Connection.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PivotView.h"
#include "bench/PgBenchConnection.h"
#include "sqladmin/QueryRunner.h"
#include "sqladmin/ui/QueryResultsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>

using namespace zelmo;

namespace
{

// The row count sizes the generated table, is handed to the libpq fetch as its row count and is
// printed, so changing it here keeps both sides on the same data.
constexpr int kRows = 200000;
constexpr int kRuns = 3;

const char *kSelect = "SELECT region, produit, qte, montant FROM zelmo_bench_pivot ORDER BY id";

} // namespace

int main(int argc, char **argv)
{
    // The platform is read when QApplication is constructed, so it has to be set first; a value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    PGconn *conn = bench::connectOrSay(argc, argv);
    if (!conn)
        return 2;
    // Because 20 divides 500, a product's number fixes its region: g % 500 = 123 means g % 20 = 3.
    // The two row fields therefore give 500 pairs, 25 products in each of 20 regions, with 400
    // rows per product.
    const QByteArray fill = QStringLiteral("DROP TABLE IF EXISTS zelmo_bench_pivot;"
                                           "CREATE TABLE zelmo_bench_pivot AS SELECT g AS id,"
                                           " 'Région ' || (g % 20) AS region,"
                                           " 'Produit n° ' || (g % 500) AS produit,"
                                           " g % 97 AS qte, (g * 1.2345)::numeric(14,4) AS montant"
                                           " FROM generate_series(1, %1) g;"
                                           "ANALYZE zelmo_bench_pivot;")
                                .arg(kRows)
                                .toUtf8();
    if (!bench::exec(conn, fill.constData()))
        return 2;

    const double floorMs = bench::libpqFetchMs(conn, kSelect, kRows, kRuns);
    if (floorMs < 0)
        return 3;

    // This second connection can read the filled table because it is an ordinary table, not a
    // temporary one, which would be visible only to the session that made it.
    db::Connection main(bench::settingsOf(conn, QStringLiteral("bench_query_results")));
    main.connect();
    sqladmin::QueryRunner runner(main, QStringLiteral("bench_query_results"));
    double bestMs = 1e12;
    double gridMs = 0;
    double pivotMs = 0;
    int pivotRows = 0;
    for (int i = 0; i < kRuns; ++i) {
        // Both views are rebuilt outside the timed span, so no run starts with rows of the one
        // before. The pivot uses the grid's source and, being declared later, is destroyed first.
        sqladmin::QueryResultsView results;
        results.resize(1200, 800);
        results.show();
        ui::PivotView pivot;
        pivot.resize(1200, 800);
        pivot.show();
        pivot.setSource(results.grid()->source());
        QElapsedTimer t;
        t.start();
        runner.start(QString::fromLatin1(kSelect), {}, true);
        // Events are pumped until the runner is done; 5 ms caps one pass and is not a wait.
        while (runner.isExecuting())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double fetched = t.nsecsElapsed() / 1e6;
        results.ShowResults(runner.result(), sqladmin::TSqlColumnList(),
                            {&runner.connection(), QString(), {}});
        QCoreApplication::processEvents();
        const double shown = t.nsecsElapsed() / 1e6;
        PivotModel *pm = pivot.model();
        // The three moves are grouped into one update, and the fields are synchronised first
        // because the moves look them up by name.
        pm->beginUpdate();
        pivot.syncFields();
        pm->moveField(pm->fieldIndex(QStringLiteral("region")), PivotArea::Row);
        pm->moveField(pm->fieldIndex(QStringLiteral("produit")), PivotArea::Row);
        pm->moveField(pm->fieldIndex(QStringLiteral("montant")), PivotArea::Data);
        pm->endUpdate();
        QCoreApplication::processEvents();
        const double total = t.nsecsElapsed() / 1e6;
        // Without a parent index, rowCount() counts top-level rows only, not the products nested
        // below.
        pivotRows = pivot.view()->model()->rowCount();
        // Grid and pivot times come from the run with the best total, so they add up with its
        // fetch time; they are not separate minimums.
        if (total < bestMs) {
            bestMs = total;
            gridMs = shown - fetched;
            pivotMs = total - shown;
        }
    }
    std::printf("rows: %d, pivot groups: %d\n", kRows, pivotRows);
    std::printf("libpq fetch (floor): %.1f ms\n", floorMs);
    std::printf("run + grid + pivot: %.1f ms (grid %.1f ms, pivot %.1f ms)\n", bestMs, gridMs, pivotMs);
    std::printf("ratio to floor: %.2f (goal <= 3)\n", bestMs / floorMs);
    PQfinish(conn);
    return bestMs / floorMs <= 3.0 ? 0 : 1;
}
