// The sales list window over 1 000 000 generated sales lines (20 000
// titles, 40 distributors, the shipped countries and groups): a search by
// sale date range, distributor and title prefix, then one by a country
// group, each timed from the search to the first rows painted and compared
// with the libpq fetch of the list's own statement in the same run.
//
//   bench_sales_list [lines]    (default 1000000)
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   resources: ZELMO_RESOURCES_DIR, else the program folder beside this one
//   goal: each search <= 2 x fetch

#include "appcore/db/Connection.h"
#include "appcore/db/NamedParameters.h"
#include "appcore/db/ParameterBinding.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/startup/GlobalTables.h"
#include "appcore/ui/widgets/GridView.h"
#include "bench/DatabaseBenchSupport.h"
#include "entitylists/ListStatementOpening.h"
#include "entitylists/ui/SalesSearchPanel.h"
#include "entitylists/ui/TFListeVentes.h"
#include "entitylists/ui/TfrmSmartList.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zelmo;
using namespace zelmo::entitylists;

namespace
{

constexpr int kRuns = 3;
const QString kDatabase = QStringLiteral("zelmo_bench_sales_list");

db::ConnectionSettings settings(const QString &database)
{
    return bench::benchSettings(database, QStringLiteral("bench_sales_list"));
}

// The times start at a huge value so that the first run replaces them. The row count comes from
// the search and is what the libpq fetch is checked against.
struct Timing {
    double searchMs = 1e12;
    double fetchMs = 1e12;
    int rows = 0;
};

// Best of kRuns of the search, then of the libpq fetch of its statement.
Timing timeSearch(TFListeVentes &w, db::Connection &conn)
{
    Timing t;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        w.aRefreshExecute();
        // repaint() paints at once, where update() would only queue the work, so the visible rows
        // are drawn before the clock is read.
        w.frmSmartList1()->vList()->view()->viewport()->repaint();
        t.searchMs = std::min(t.searchMs, timer.nsecsElapsed() / 1e6);
    }
    t.rows = w.frmSmartList1()->qList().result().rowCount();
    // The same statement and values straight through libpq.
    const db::ParsedStatement parsed = db::rewriteNamedParameters(
        expandedListStatement(w.frmSmartList1()->qList().sql(), w.frmSmartList1()->builder()));
    const QByteArray sql = parsed.text.toUtf8();
    std::vector<db::BoundValue> bound;
    // The values follow the order of parsed.names, which supplies the positional parameters. Names
    // are matched without regard to case, and a name with no entry in the list is bound as a
    // default Variant.
    for (const QString &name : parsed.names) {
        Variant value;
        for (auto it = w.frmSmartList1()->builder().paramlist().cbegin();
             it != w.frmSmartList1()->builder().paramlist().cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                value = it.value();
        bound.push_back(db::bindValue(value));
    }
    // These arrays hold pointers into the texts owned by bound, so they are filled only once bound
    // is complete, and bound must stay unchanged until the last fetch.
    std::vector<const char *> values;
    std::vector<Oid> types;
    for (const db::BoundValue &b : bound) {
        // A null pointer is how libpq receives SQL NULL; an empty string would be a different
        // value.
        values.push_back(b.text ? b.text->constData() : nullptr);
        types.push_back(b.typeOid);
    }
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        // PQexecParams returns after the whole result has been received, so the time covers every
        // row. The parameters and the result are in text format, and the search's own connection
        // is used.
        PGresult *r = PQexecParams(conn.handle(), sql.constData(), int(values.size()), types.data(),
                                   values.data(), nullptr, nullptr, 0);
        // A failed statement yields zero tuples, so it shows up here as a count mismatch with the
        // server's message; the benchmark carries on.
        if (PQntuples(r) != t.rows)
            std::fprintf(stderr, "fetch: %d rows, %s\n", PQntuples(r), PQerrorMessage(conn.handle()));
        t.fetchMs = std::min(t.fetchMs, timer.nsecsElapsed() / 1e6);
        PQclear(r);
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window's stored template and layouts stay out of the user's settings.
    QTemporaryDir settingsDir;
    // The paths affect only QSettings objects created afterwards, so they are redirected before
    // the window exists. The temporary folder is declared outside the try block and so outlives
    // the window.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        // PostgreSQL cannot drop the database a session is connected to, so creation and removal
        // go through this separate connection to postgres.
        db::Connection admin(settings(QStringLiteral("postgres")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);
        db::Connection conn(settings(kDatabase));
        conn.connect();
        bench::createProgramSchema(conn);
        conn.exec(QStringLiteral("INSERT INTO distributeurs (iddistributeur, nom) SELECT g, 'Distributeur ' "
                                 "|| g FROM generate_series(1, 40) g"));
        conn.exec(QStringLiteral(
            "INSERT INTO titres (idtitre, nom) SELECT g, 'T' || g FROM generate_series(1, 20000) g"));
        conn.exec(QStringLiteral(
            "INSERT INTO supports (idsupport, nom) SELECT g, 'R' || g FROM generate_series(1, 5000) g"));
        // Three lines in four carry a title and the fourth a release: g = 6 gets title 7 and no
        // release, g = 8 gets release 9 and no title. Countries are taken from the first 60 ids in
        // pays, so the lines refer to existing rows; a subscript past the end of the array would
        // give NULL.
        conn.exec(QStringLiteral(
                      "INSERT INTO ventes (datevente, idtitre, idsupport, iddistributeur, idpays, qte, ppd, "
                      "montant) "
                      "SELECT date '2024-01-01' + (g % 366), CASE WHEN g % 4 <> 0 THEN g % 20000 + 1 END, "
                      "CASE WHEN g % 4 = 0 THEN g % 5000 + 1 END, g % 40 + 1, "
                      "(SELECT array_agg(idpays ORDER BY idpays) FROM pays)[1 + g % 60], g % 13, 0.7, g % 97 "
                      "FROM generate_series(1, %1) g")
                      .arg(lines));
        // Fresh statistics let the planner see the bulk-loaded tables at their real size, for the
        // search and the fetch alike.
        conn.exec(QStringLiteral("ANALYZE"));
        // The group with the most countries is chosen; among equals, the pick is arbitrary.
        const int group =
            conn
                .selectValue(QStringLiteral(
                    "SELECT idgroupedepays FROM paysingdp GROUP BY 1 ORDER BY count(*) DESC LIMIT 1"))
                .toInt();

        QueryHelpers helpers(conn);
        GlobalTables lookups(conn);
        lookups.open();
        // The window is given pointers to the connection, helpers and lookups, so these are
        // declared before it and destroyed after it.
        TFListeVentes w(CardContext{&conn, &helpers, &lookups});
        w.resize(1400, 900);
        w.show();
        // Pending show and layout events are handled here so that opening the window is not
        // charged to the first search.
        QApplication::processEvents();

        SalesSearchPanel &p = *w.searchPanel();
        // Controls are found by object name, so renaming one in the panel needs the same change
        // here. The range from 1 February to 30 April 2024 covers g % 366 from 31 to 120, that is
        // 90 of the 366 generated days.
        p.findChild<QDateTimeEdit *>(QStringLiteral("EDateMin"))
            ->setDateTime(QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        p.findChild<QDateTimeEdit *>(QStringLiteral("EDateMax"))
            ->setDateTime(QDateTime(QDate(2024, 4, 30), QTime(23, 59, 59)));
        // Distributor 3 holds the lines with g % 40 = 2. None of these is a multiple of 4, so all
        // of them carry a title and the prefix has something to match.
        SalesSearchPanel::selectKey(p.findChild<QComboBox *>(QStringLiteral("cbDistributeur")), 3);
        p.findChild<QLineEdit *>(QStringLiteral("ETitre"))->setText(QStringLiteral("T12"));
        const Timing first = timeSearch(w, conn);

        // The title box is also emptied explicitly, so the second search cannot inherit the
        // prefix.
        p.bResetSearchClick();
        p.findChild<QLineEdit *>(QStringLiteral("ETitre"))->clear();
        SalesSearchPanel::selectKey(p.findChild<QComboBox *>(QStringLiteral("cbPays")), group);
        const Timing second = timeSearch(w, conn);

        std::printf("sales lines: %d\n", lines);
        std::printf("dates, distributor and title prefix: %d rows, fetch %.1f ms, search to painted %.1f ms, "
                    "ratio %.2f (goal <= 2)\n",
                    first.rows, first.fetchMs, first.searchMs, first.searchMs / first.fetchMs);
        std::printf(
            "country group %d: %d rows, fetch %.1f ms, search to painted %.1f ms, ratio %.2f (goal <= 2)\n",
            group, second.rows, second.fetchMs, second.searchMs, second.searchMs / second.fetchMs);
        // The session is closed before its database is dropped; FORCE ends any others still
        // connected to it.
        conn.disconnect();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    // Missing the goal does not change the exit code: the ratios are only printed, and 2 is
    // returned for an exception.
    return 0;
}
