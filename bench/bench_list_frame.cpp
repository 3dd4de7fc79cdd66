// The list frame over its own tables (generate_series): a 100 000-title list
// with a count of contracts, a has-sales flag and the project's name, and a
// sales list of 1 000 000 lines with ten fields and their joins. Each list
// is timed from SetupList to its first rows painted, and compared with the
// libpq fetch of the frame's own statement in the same run; then a change
// of the filter row and a grouping with group sums over the sales lines,
// each compared with that same fetch. Counts and conditions run in the
// statement, never in the client. Last, the titles catalogue's own fields:
// 40 000 titles with every computed field (counts of contracts, active
// contracts and releases, has-sales over 1 000 000 sales lines, project
// name) against the same titles with plain columns only, then the three
// counts alone and the has-sales flag alone, to show where the time goes.
//
//   bench_list_frame [conninfo]   (default: the ZELMO_TEST_PG* server, or libpq's PG* variables)
//   goals: open <= 2 x fetch; filter change and group-by <= 1 x fetch;
//          titles catalogue with every computed field <= 2 x plain columns

#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/ui/widgets/GridView.h"
#include "bench/PgBenchConnection.h"
#include "entitylists/ListStatementOpening.h"
#include "entitylists/slh_titres.h"
#include "entitylists/ui/TfrmSmartList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>

using namespace zelmo;
using namespace zelmo::entitylists;

namespace
{

// These sizes fill the %1 and %2 of the table scripts and are also the row counts that each list
// and each fetch is checked against. kSales serves both schemas; the titles catalogue has its own,
// smaller count of titles.
constexpr int kTitles = 100000;
constexpr int kSales = 1000000;
// Each measure is repeated this many times and the fastest run kept, which leaves out cold caches
// and passing load on the machine.
constexpr int kRuns = 3;

// The session of the frame under test, inside the benchmark's own schema.
db::ConnectionSettings settingsOf(PGconn *conn, const char *schema = "zelmo_bench_lf")
{
    // The frame works over a db::Connection of its own. A SET search_path sent on the libpq
    // connection holds for that session alone, so the schema has to be given again here, or the
    // unqualified table names in the frame's statement would not resolve to the benchmark's
    // tables.
    db::ConnectionSettings s = bench::settingsOf(conn, QStringLiteral("bench_list_frame"));
    s.searchPath = {QString::fromLatin1(schema)};
    return s;
}

bool exec(PGconn *conn, const QString &sql)
{
    // The temporary UTF-8 bytes live until the end of this full expression, so the pointer stays
    // valid for the whole call. It must not be stored first and used on a later line.
    return bench::exec(conn, sql.toUtf8().constData());
}

// QString::arg fills %1 with the titles and %2 with the sales lines, so each modulo sign needs a
// space after it: "g %13" would be read as a place marker. With 100 000 titles, titrecontrat gets
// 150 000 rows, so titles 2 to 50 001 have two contracts and the others one. Sales use 1 + (g * 7)
// % 50 000, so titles 1 to 50 000 have 20 lines each and the rest none, which gives the has-sales
// flag both answers. The template numbers 1 and 2 are the ids main hands to openList.
const char *kSchema = R"(
DROP SCHEMA IF EXISTS zelmo_bench_lf CASCADE;
CREATE SCHEMA zelmo_bench_lf;
SET search_path TO zelmo_bench_lf;
CREATE TABLE listtemplates (idlisttemplate integer PRIMARY KEY, name varchar(50), maintable varchar(100));
CREATE TABLE ltfields (idlisttemplate integer, fieldname varchar(100));
INSERT INTO listtemplates VALUES (1, 'Titres', 'titres'), (2, 'Ventes', 'ventes');
INSERT INTO ltfields VALUES (1, 'idtitre'), (1, 'nom'), (1, 'nbcontrats'), (1, 'hasventes'), (1, 'nomprojet');
INSERT INTO ltfields SELECT 2, f FROM unnest(ARRAY['idvente', 'datevente', 'montant', 'qte', 'pays',
    'nomtitre', 'nomsupport', 'nomdistributeur', 'nomprojet', 'idtitre']) f;
CREATE TABLE projets AS SELECT g AS idprojet, 'Projet ' || g AS nom FROM generate_series(1, 2000) g;
ALTER TABLE projets ADD PRIMARY KEY (idprojet);
CREATE TABLE titres AS SELECT g AS idtitre, 'Titre n° ' || g AS nom, 1 + g % 2000 AS idprojet
    FROM generate_series(1, %1) g;
ALTER TABLE titres ADD PRIMARY KEY (idtitre);
CREATE TABLE titrecontrat AS SELECT 1 + g % %1 AS idtitre, g AS idcontrat FROM generate_series(1, %1 * 3 / 2) g;
CREATE INDEX ON titrecontrat (idtitre);
CREATE TABLE supports AS SELECT g AS idsupport, 'Album ' || g AS nom FROM generate_series(1, 20000) g;
ALTER TABLE supports ADD PRIMARY KEY (idsupport);
CREATE TABLE distributeurs AS SELECT g AS iddistributeur, 'Distributeur ' || g AS nom FROM generate_series(1, 40) g;
ALTER TABLE distributeurs ADD PRIMARY KEY (iddistributeur);
CREATE TABLE ventes AS SELECT g AS idvente, 1 + (g * 7) % (%1 / 2) AS idtitre, 1 + g % 20000 AS idsupport,
    1 + g % 40 AS iddistributeur, date '2023-01-01' + g % 365 AS datevente,
    ((g % 1000) * 0.0137)::numeric(14,4) AS montant, g % 13 AS qte,
    (ARRAY['FR','BE','DE','US','JP'])[1 + g % 5] AS pays
    FROM generate_series(1, %2) g;
ALTER TABLE ventes ADD PRIMARY KEY (idvente);
ANALYZE;
)";

// Replaces kTitles as %1 in the second script: 40 000 titles, 20 000 contracts and 60 000 links
// between them. The sales lines fall on titles 1 to 20 000, 50 lines each.
constexpr int kCatalogueTitles = 40000;

// The tables the titles catalogue's fields read, with the indexes the
// program's schema gives them.
const char *kCatalogueSchema = R"(
DROP SCHEMA IF EXISTS zelmo_bench_lfc CASCADE;
CREATE SCHEMA zelmo_bench_lfc;
SET search_path TO zelmo_bench_lfc;
CREATE TABLE listtemplates (idlisttemplate integer PRIMARY KEY, name varchar(50), maintable varchar(100));
CREATE TABLE ltfields (idlisttemplate integer, fieldname varchar(100));
INSERT INTO listtemplates VALUES (1, 'Calculés', 'titres'), (2, 'Colonnes', 'titres'), (3, 'Comptes', 'titres'),
    (4, 'Ventes', 'titres');
INSERT INTO ltfields SELECT 1, f FROM unnest(ARRAY['idtitre', 'nom', 'interprete', 'nbcontrats',
    'nbcontratsactifs', 'nbsupports', 'hasventes', 'nomprojet']) f;
INSERT INTO ltfields SELECT 2, f FROM unnest(ARRAY['idtitre', 'nom', 'interprete', 'isrc', 'version',
    'label', 'idprojet', 'date_saisie']) f;
INSERT INTO ltfields SELECT 3, f FROM unnest(ARRAY['idtitre', 'nom', 'interprete', 'nbcontrats',
    'nbcontratsactifs', 'nbsupports']) f;
INSERT INTO ltfields SELECT 4, f FROM unnest(ARRAY['idtitre', 'nom', 'interprete', 'hasventes']) f;
CREATE TABLE projets AS SELECT g AS idprojet, 'Projet ' || g AS nom FROM generate_series(1, 2000) g;
ALTER TABLE projets ADD PRIMARY KEY (idprojet);
CREATE TABLE titres AS SELECT g AS idtitre, 'Titre n° ' || g AS nom, 'Interprète ' || g % 500 AS interprete,
    'FRZ03' || lpad(g::text, 7, '0') AS isrc, NULL::varchar AS version, 'Label' AS label,
    1 + g % 2000 AS idprojet, timestamp '2020-01-01' + g * interval '1 minute' AS date_saisie
    FROM generate_series(1, %1) g;
ALTER TABLE titres ADD PRIMARY KEY (idtitre);
CREATE TABLE contrats AS SELECT g AS idcontrat, g % 3 <> 0 AS isactive FROM generate_series(1, %1 / 2) g;
ALTER TABLE contrats ADD PRIMARY KEY (idcontrat);
CREATE TABLE titrecontrat AS SELECT 1 + g % %1 AS idtitre, 1 + g % (%1 / 2) AS idcontrat
    FROM generate_series(1, %1 * 3 / 2) g;
CREATE INDEX ON titrecontrat (idtitre);
CREATE INDEX ON titrecontrat (idcontrat);
CREATE TABLE titresupport AS SELECT 1 + g % %1 AS idtitre, 1 + g % 8000 AS idsupport
    FROM generate_series(1, %1 * 3 / 2) g;
CREATE INDEX ON titresupport (idtitre);
CREATE TABLE ventes AS SELECT g AS idvente, 1 + (g * 7) % (%1 / 2) AS idtitre FROM generate_series(1, %2) g;
ALTER TABLE ventes ADD PRIMARY KEY (idvente);
CREATE INDEX ON ventes (idtitre);
ANALYZE;
)";

// Builds the description of a list's fields for SetupList. The key comes first and is the one
// field created with the last argument true; the others follow in the given order. The names have
// to agree with the ltfields rows of the template the list is opened with.
TSLTablePtr catalogue(const char *key, const QStringList &fields)
{
    auto table = std::make_shared<TSLTable>();
    addSLField(*table, TSLField::create(QString::fromLatin1(key), {}, {}, true));
    for (const QString &f : fields)
        addSLField(*table, TSLField::create(f, {}, {}, false));
    return table;
}

// Called with one field name at a time. It replaces f with the SQL expression for that field and
// adds the joins and WITH parts the expression needs. A name it doesn't know, such as nom, is left
// as it is.
void titleField(TSLStatementBuilder &b, QString &f)
{
    if (f == QLatin1String("nbcontrats")) {
        // The count reads only the links of titles in myselect, a WITH name that this callback
        // uses but doesn't define, so the builder's statement has to supply it.
        b.AddWith(
            QStringLiteral("mynbcontrats AS (SELECT tc.idtitre, count(*) AS nbcontrats FROM titrecontrat tc "
                           "JOIN myselect ON myselect.idtitre=tc.idtitre GROUP BY tc.idtitre)"));
        b.AddJoin(QStringLiteral("LEFT JOIN mynbcontrats nc ON nc.idtitre=t.idtitre"));
        // The left join keeps titles without a contract, and their missing count becomes 0 instead
        // of NULL.
        f = QStringLiteral("COALESCE(nc.nbcontrats,0) AS nbcontrats");
    } else if (f == QLatin1String("hasventes")) {
        // DISTINCT leaves one row per title. Without it the join would repeat a title once per
        // sales line: title 1, with 20 lines, would show 20 times and the row count would no
        // longer be kTitles.
        b.AddWith(QStringLiteral("myhasventes AS (SELECT DISTINCT v.idtitre FROM ventes v)"));
        b.AddJoin(QStringLiteral("LEFT JOIN myhasventes hv ON hv.idtitre=t.idtitre"));
        f = QStringLiteral("(hv.idtitre IS NOT NULL) AS hasventes");
    } else if (f == QLatin1String("nomprojet")) {
        b.AddJoin(QStringLiteral("LEFT JOIN projets p ON p.idprojet=t.idprojet"));
        f = QStringLiteral("p.nom AS nomprojet");
    }
}

void salesField(TSLStatementBuilder &b, QString &f)
{
    // The project is reached through the title, so both fields need the join to titres, and it
    // must come before the join to projets, whose condition reads t.idprojet. A list with both
    // fields passes the same text to AddJoin twice. This relies on the builder keeping a single
    // copy, since PostgreSQL rejects a statement that declares the alias t twice.
    if (f == QLatin1String("nomtitre") || f == QLatin1String("nomprojet"))
        b.AddJoin(QStringLiteral("LEFT JOIN titres t ON t.idtitre=v.idtitre"));
    if (f == QLatin1String("nomtitre")) {
        f = QStringLiteral("t.nom AS nomtitre");
    } else if (f == QLatin1String("nomprojet")) {
        b.AddJoin(QStringLiteral("LEFT JOIN projets p ON p.idprojet=t.idprojet"));
        f = QStringLiteral("p.nom AS nomprojet");
    } else if (f == QLatin1String("nomsupport")) {
        b.AddJoin(QStringLiteral("LEFT JOIN supports s ON s.idsupport=v.idsupport"));
        f = QStringLiteral("s.nom AS nomsupport");
    } else if (f == QLatin1String("nomdistributeur")) {
        b.AddJoin(QStringLiteral("LEFT JOIN distributeurs d ON d.iddistributeur=v.iddistributeur"));
        f = QStringLiteral("d.nom AS nomdistributeur");
    }
}

// The floor of a list: the fastest of kRuns executions of its statement through plain libpq, in
// milliseconds. The tables are named without a schema, so the connection's search_path must still
// point at the schema the list was read from.
double fetchMs(PGconn *conn, const QString &sql, int rows)
{
    // Far above any real time, so the first run always replaces it.
    double best = 1e12;
    const QByteArray text = sql.toUtf8();
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        // PQexec returns once the whole result is in client memory, so the time covers both the
        // execution and the transfer of all rows.
        PGresult *r = PQexec(conn, text.constData());
        // A failed statement has 0 tuples and is reported here too, together with the server's
        // message. The report doesn't stop the benchmark.
        if (PQntuples(r) != rows)
            std::fprintf(stderr, "fetch: %d rows, %s\n", PQntuples(r), PQerrorMessage(conn));
        // The clock is read before PQclear, which keeps the freeing of a million rows out of the
        // measure.
        best = std::min(best, t.nsecsElapsed() / 1e6);
        PQclear(r);
    }
    return best;
}

// The best opening time of a list, in milliseconds, with the statement behind it, so that fetchMs
// can time the very same SQL.
struct ListRun {
    double openMs = 1e12;
    QString sql;
};

// Opens the same list kRuns times in one frame. The callback turns field names into SQL, and rows
// is the count the grid must show; a difference goes to stderr and the run continues.
ListRun openList(TfrmSmartList &frame, int id, const TSLTablePtr &table, const QString &alias,
                 const TAddFieldCallback &addField, int rows)
{
    ListRun run;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        frame.SetupList(id, table, alias, QStringLiteral("Software\\Qel\\Zelmo\\BenchListFrame"), addField,
                        {}, {}, {}, {}, QStringLiteral("slh_bench"));
        // repaint() paints at once, while update() would only queue the painting and let it fall
        // outside the timer. It does nothing on a hidden widget, so the frame must have been shown
        // before.
        frame.vList()->view()->viewport()->repaint(); // first rows painted
        run.openMs = std::min(run.openMs, t.nsecsElapsed() / 1e6);
        if (frame.vList()->visibleRowCount() != rows)
            std::fprintf(stderr, "list: %d rows shown\n", frame.vList()->visibleRowCount());
    }
    // Taken after the last run, while the frame still holds this list. The next openList on the
    // same frame replaces the statement.
    run.sql = expandedListStatement(frame.qList().sql(), frame.builder());
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so the variable has to be
    // set before it. Offscreen needs no display; a value already in the environment is kept, for
    // instance to watch the frame on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    PGconn *conn = bench::connectOrSay(argc, argv);
    if (!conn)
        return 2;
    // Also leaves this session's search_path on zelmo_bench_lf, which the fetchMs calls below
    // depend on. The tables have to be there before a list is opened.
    if (!exec(conn, QString::fromLatin1(kSchema).arg(kTitles).arg(kSales)))
        return 2;

    db::Connection connection(settingsOf(conn));
    connection.connect();
    TfrmSmartList frame(nullptr, &connection);
    frame.resize(1400, 900);
    frame.show();
    // Handles the pending show and layout events now, so that the first timed opening doesn't pay
    // for them.
    QApplication::processEvents();

    // The key and the four names are the five fields ltfields holds for template 1.
    const ListRun titles =
        openList(frame, 1, catalogue("idtitre", {"nom", "nbcontrats", "hasventes", "nomprojet"}),
                 QStringLiteral("t"), titleField, kTitles);
    const double titlesFloor = fetchMs(conn, titles.sql, kTitles);

    // Reuses the frame of the titles, so from here on its grid holds the million sales lines that
    // the filter and the grouping below work on.
    const ListRun sales =
        openList(frame, 2,
                 catalogue("idvente", {"datevente", "montant", "qte", "pays", "nomtitre", "nomsupport",
                                       "nomdistributeur", "nomprojet", "idtitre"}),
                 QStringLiteral("v"), salesField, kSales);
    const double salesFloor = fetchMs(conn, sales.sql, kSales);

    ui::GridView &grid = *frame.vList();
    double filterMs = 1e12;
    int filtered = 0;
    for (int i = 0; i < kRuns; ++i) {
        // The filter is cleared before the timer starts, so each run measures the same change,
        // from the full list to the filtered one.
        grid.setFilterText(QStringLiteral("nomdistributeur"), QString());
        QElapsedTimer t;
        t.start();
        // Among the 40 distributors, the names ending in 3 and in 30 to 39 contain this text when
        // case is ignored. The number of rows left is printed with the time.
        grid.setFilterText(QStringLiteral("nomdistributeur"), QStringLiteral("distributeur 3"));
        grid.view()->viewport()->repaint();
        filterMs = std::min(filterMs, t.nsecsElapsed() / 1e6);
        filtered = grid.visibleRowCount();
    }
    // Puts all the lines back, so that the grouping is timed over the million sales and not over
    // what the filter left.
    grid.setFilterText(QStringLiteral("nomdistributeur"), QString());

    double groupMs = 1e12;
    int groups = 0;
    for (int i = 0; i < kRuns; ++i) {
        // Grouping and sum are both undone outside the timer, so each run starts from the
        // ungrouped list.
        grid.setGroupColumns({});
        grid.setGroupSummary(QStringLiteral("montant"), SummaryKind::None);
        QElapsedTimer t;
        t.start();
        // The sum is asked for before the group column, and both fall within the timer, so the
        // measure is that of a grouping with its sums.
        grid.setGroupSummary(QStringLiteral("montant"), SummaryKind::Sum);
        grid.setGroupColumns({QStringLiteral("nomdistributeur")});
        grid.view()->viewport()->repaint();
        groupMs = std::min(groupMs, t.nsecsElapsed() / 1e6);
        groups = grid.groupModel()->rowCount();
    }

    // Nothing below reads the first schema: the floors are already measured and the frames to come
    // work in the second one.
    exec(conn, QStringLiteral("DROP SCHEMA zelmo_bench_lf CASCADE"));

    // The titles catalogue: every computed field against plain columns.
    if (!exec(conn, QString::fromLatin1(kCatalogueSchema).arg(kCatalogueTitles).arg(kSales)))
        return 2;
    // A second session, because the search path is part of a connection's settings and the first
    // one points to the schema just dropped.
    db::Connection catalogueConnection(settingsOf(conn, "zelmo_bench_lfc"));
    catalogueConnection.connect();
    TfrmSmartList titlesFrame(nullptr, &catalogueConnection);
    titlesFrame.resize(1400, 900);
    titlesFrame.show();
    QApplication::processEvents();
    // The four openings share the program's own field table and callback and differ only in the
    // template id, so the ltfields rows decide what is computed. Templates 1 and 2 both have eight
    // fields, which keeps the number of columns out of their comparison.
    const ListRun computed = openList(titlesFrame, 1, slh_titres::BuildSLTable(), QStringLiteral("t"),
                                      TSmartListHelper_Titres::AddFieldCallback, kCatalogueTitles);
    const ListRun plain = openList(titlesFrame, 2, slh_titres::BuildSLTable(), QStringLiteral("t"),
                                   TSmartListHelper_Titres::AddFieldCallback, kCatalogueTitles);
    // Where the time goes: the three counts alone, the has-sales flag alone.
    const ListRun counts = openList(titlesFrame, 3, slh_titres::BuildSLTable(), QStringLiteral("t"),
                                    TSmartListHelper_Titres::AddFieldCallback, kCatalogueTitles);
    const ListRun hasSales = openList(titlesFrame, 4, slh_titres::BuildSLTable(), QStringLiteral("t"),
                                      TSmartListHelper_Titres::AddFieldCallback, kCatalogueTitles);
    exec(conn, QStringLiteral("DROP SCHEMA zelmo_bench_lfc CASCADE"));
    PQfinish(conn);

    // Both times are in milliseconds and the ratio is the list over its fetch: 900 ms to open
    // against a fetch of 600 ms gives 1.50.
    std::printf(
        "titles: %d rows, libpq fetch of the frame's statement %.1f ms, SetupList to painted %.1f ms, "
        "ratio %.2f (goal <= 2)\n",
        kTitles, titlesFloor, titles.openMs, titles.openMs / titlesFloor);
    std::printf("sales: %d rows, libpq fetch of the frame's statement %.1f ms, SetupList to painted %.1f ms, "
                "ratio %.2f (goal <= 2)\n",
                kSales, salesFloor, sales.openMs, sales.openMs / salesFloor);
    // Filter and grouping are compared with the fetch of all the sales lines, since running the
    // statement again without them is the cost they are meant to stay under.
    std::printf("filter row change (%d rows left): %.1f ms, ratio to the sales fetch %.2f (goal <= 1)\n",
                filtered, filterMs, filterMs / salesFloor);
    std::printf("group by with group sums (%d groups): %.1f ms, ratio to the sales fetch %.2f (goal <= 1)\n",
                groups, groupMs, groupMs / salesFloor);
    // Here the divisor is the plain list as opened in the frame, not a libpq fetch, so the ratio
    // shows what the computed fields add.
    std::printf("titles catalogue: %d titles, %d sales lines, plain columns %.1f ms, every computed field "
                "%.1f ms, ratio %.2f (goal <= 2)\n",
                kCatalogueTitles, kSales, plain.openMs, computed.openMs, computed.openMs / plain.openMs);
    std::printf("  of which: the three counts alone %.1f ms (ratio %.2f), the has-sales flag alone %.1f ms "
                "(ratio %.2f)\n",
                counts.openMs, counts.openMs / plain.openMs, hasSales.openMs, hasSales.openMs / plain.openMs);
    // The goals are printed and not enforced: the status is 0 even when a ratio is over its goal.
    // A status of 2 means that the connection or the tables could not be set up.
    return 0;
}
