// Opens a grid over 100 000 rows of a table and scrolls it from top to
// bottom, and compares the time to open with fetching the same rows through
// libpq alone, in the same run. The grid is model/view only: no widget per
// cell, values converted only when a row is painted.
//
//   bench_grid_open [conninfo]   (default: the ZELMO_TEST_PG* server, or libpq's PG* variables)
//   goal: open within 2 times the libpq fetch

#include "appcore/data/Dataset.h"
#include "appcore/db/Connection.h"
#include "appcore/ui/widgets/GridView.h"
#include "bench/PgBenchConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

using namespace zelmo;

namespace
{

constexpr int kRows = 100000;
constexpr int kRuns = 5;

const char *kSelect = "SELECT idtitre, nom, isrc, montant, datevente, actif, quantite, ratio "
                      "FROM zelmo_bench_grid ORDER BY idtitre";

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    PGconn *conn = bench::connectOrSay(argc, argv);
    if (!conn)
        return 2;
    const QByteArray fill = QStringLiteral("DROP TABLE IF EXISTS zelmo_bench_grid;"
                                           "CREATE TABLE zelmo_bench_grid AS SELECT g AS idtitre,"
                                           " 'Titre n° ' || g || ' — été' AS nom,"
                                           " 'FR' || lpad(g::text, 10, '0') AS isrc,"
                                           " (g * 1.2345)::numeric(14,4) AS montant,"
                                           " date '2020-01-01' + (g % 1000) AS datevente,"
                                           " g % 3 = 0 AS actif, g % 97 AS quantite, g / 7.0::float8 AS ratio"
                                           " FROM generate_series(1, %1) g;"
                                           "ALTER TABLE zelmo_bench_grid ADD PRIMARY KEY (idtitre);"
                                           "ANALYZE zelmo_bench_grid;")
                                .arg(kRows)
                                .toUtf8();
    if (!bench::exec(conn, fill.constData()))
        return 2;

    // Floor: the rows fetched by libpq alone.
    const double floorMs = bench::libpqFetchMs(conn, kSelect, kRows, kRuns);
    if (floorMs < 0)
        return 3;

    db::Connection connection(bench::settingsOf(conn, QStringLiteral("bench_grid_open")));
    connection.connect();
    double openMs = 1e12;
    double scrollMs = 0;
    int pages = 0;
    int viewportChildren = 0;
    for (int i = 0; i < kRuns; ++i) {
        Dataset ds(connection);
        ds.setSql(QString::fromLatin1(kSelect));
        ds.setUpdateTable(QStringLiteral("zelmo_bench_grid"), QStringLiteral("idtitre"));
        ui::GridView grid;
        grid.resize(1200, 800);
        QElapsedTimer t;
        t.start();
        ds.open();
        grid.setSource(&ds);
        grid.setFooterSummary(QStringLiteral("montant"), SummaryKind::None);
        grid.show();
        QApplication::processEvents(); // first paint
        openMs = std::min(openMs, t.nsecsElapsed() / 1e6);
        if (grid.visibleRowCount() != kRows)
            return 3;

        // Scroll page by page to the bottom, painting each page.
        t.restart();
        QScrollBar *bar = grid.view()->verticalScrollBar();
        pages = 0;
        const int step = bar->pageStep() * (bar->maximum() / bar->pageStep() / 400 + 1);
        for (int v = 0; v <= bar->maximum() && pages < 400; v += step) {
            bar->setValue(v);
            grid.view()->viewport()->repaint();
            ++pages;
        }
        bar->setValue(bar->maximum());
        grid.view()->viewport()->repaint();
        scrollMs = t.nsecsElapsed() / 1e6;
        viewportChildren = int(grid.view()->viewport()->findChildren<QWidget *>().size());
    }

    bench::exec(conn, "DROP TABLE zelmo_bench_grid");
    PQfinish(conn);

    std::printf("rows: %d\n", kRows);
    std::printf("libpq fetch (floor): %.1f ms\n", floorMs);
    std::printf("grid open (dataset + model + first paint): %.1f ms\n", openMs);
    std::printf("ratio open / floor: %.2f (goal <= 2)\n", openMs / floorMs);
    std::printf("scroll top to bottom, %d painted pages: %.1f ms (%.1f ms a page)\n", pages, scrollMs,
                scrollMs / std::max(pages, 1));
    std::printf("widgets inside the grid's viewport: %d\n", viewportChildren);
    return 0;
}
