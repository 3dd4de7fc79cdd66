// Opens the "Ventes" tab of a title card whose title has 100 000 sales lines
// and compares it with fetching the tab's statement through libpq alone, in
// the same run. The tables live in a schema of their own, dropped at the end.
//
//   bench_title_sales_tab [conninfo]   (default: the ZELMO_TEST_PG* server, or libpq's PG* variables)
//   goal: the tab opens within 2 times the libpq fetch

#include "appcore/data/Dataset.h"
#include "appcore/db/Connection.h"
#include "bench/PgBenchConnection.h"
#include "entitylists/TitleCardData.h"
#include "entitylists/ui/TFFicheTitre.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>

using namespace zelmo;

namespace
{

// Sets both the number of sales generated and the count each opened tab must show, so the two
// cannot drift apart.
constexpr int kRows = 100000;
constexpr int kRuns = 5;

// What the card reads, with the columns it uses.
const char *kSchema = R"(
DROP SCHEMA IF EXISTS zelmo_bench_card CASCADE;
CREATE SCHEMA zelmo_bench_card;
SET search_path = zelmo_bench_card;
CREATE TABLE titres (idtitre serial PRIMARY KEY, nom varchar(200), notes text, isrc varchar(15),
  interprete varchar(200), minutage double precision, projet varchar(60), date_saisie timestamp DEFAULT now(),
  idprojet integer, version varchar(40), label varchar(100), upc varchar(20), uniquesppfid varchar(30),
  declarsppf boolean, idimport integer);
CREATE TABLE artists (idad serial PRIMARY KEY, nom varchar(100), prenom varchar(30));
CREATE TABLE societes (idsociete serial PRIMARY KEY, nom varchar(40));
CREATE TABLE contrats (idcontrat serial PRIMARY KEY, idad integer, idsociete integer, numero varchar(100));
CREATE SEQUENCE titrecontrat_id_seq;
CREATE TABLE titrecontrat (idtitrecontrat integer PRIMARY KEY DEFAULT nextval('titrecontrat_id_seq'),
  idtitre integer, idcontrat integer, ratio double precision);
CREATE TABLE codes (idcode serial PRIMARY KEY, codetype varchar(10), code varchar(40), provider varchar(10),
  title varchar(200), artist varchar(200), idtitre integer, idsupport integer, idimport integer,
  created timestamp DEFAULT now(), creator text DEFAULT CURRENT_USER);
CREATE TABLE typessupports (idtypesupport serial PRIMARY KEY, nom varchar(20));
CREATE TABLE supports (idsupport serial PRIMARY KEY, nom varchar(200), ref varchar(40), interprete varchar(40),
  idtypesupport integer);
CREATE TABLE titresupport (idtitresupport serial PRIMARY KEY, idtitre integer, idsupport integer);
CREATE TABLE pays (idpays integer PRIMARY KEY, pays varchar(50));
CREATE TABLE distributeurs (iddistributeur integer PRIMARY KEY, nom varchar(40));
CREATE TABLE ventes (idvente serial PRIMARY KEY, idsupport integer, qte integer, montant double precision,
  datevente date, source varchar(60), ppd double precision, idpays integer, iddistributeur integer,
  idtitre integer, idimport integer, isstream boolean, date_saisie timestamp DEFAULT now(), issynchro boolean);
CREATE INDEX ON ventes (idtitre);
INSERT INTO titres (nom) VALUES ('Titre vendu'), ('Autre');
INSERT INTO pays SELECT g, 'Pays ' || g FROM generate_series(1, 50) g;
INSERT INTO distributeurs SELECT g, 'Distributeur ' || g FROM generate_series(1, 10) g;
INSERT INTO ventes (idtitre, idsupport, qte, montant, datevente, source, ppd, idpays, iddistributeur, idimport,
  isstream, issynchro)
SELECT 1, g % 300, g % 7, g * 0.01, date '2024-01-01' + (g % 365), 'Relevé ' || (g % 12),
  9.99, 1 + g % 50, 1 + g % 10, 1 + g % 20, g % 2 = 0, g % 5 = 0
FROM generate_series(1, %1) g;
ANALYZE;
)";

// The left joins keep a sale even without a matching country or distributor. Every generated sale
// belongs to title 1, so the statement returns exactly kRows rows.
const char *kSalesStatement =
    "SELECT v.idvente, v.qte, v.source, v.datevente, v.montant, v.ppd, p.pays, di.nom AS distributeur, "
    "v.iddistributeur, v.idpays, v.idimport, v.date_saisie, v.isstream, v.issynchro "
    "FROM ventes v LEFT JOIN pays p ON p.idpays=v.idpays "
    "LEFT JOIN distributeurs di ON di.iddistributeur=v.iddistributeur WHERE v.idtitre = 1";

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is built, so this has to come first. A value
    // already set is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Exit code 2 means the server or the tables could not be set up, 3 that a measurement failed
    // or did not load the expected rows.
    PGconn *conn = bench::connectOrSay(argc, argv);
    if (!conn)
        return 2;
    // arg() puts the row count in place of %1 in the final INSERT. The modulo signs of the script
    // are followed by a blank, so "g % 12" is not taken for a place marker; writing it without the
    // blank would break the script.
    if (!bench::exec(conn, QString::fromLatin1(kSchema).arg(kRows).toUtf8().constData()))
        return 2;

    // Floor: the tab's statement fetched by libpq alone.
    const double floorMs = bench::libpqFetchMs(conn, kSalesStatement, kRows, kRuns);
    // A negative time marks a failed fetch, and no ratio could be drawn from it.
    if (floorMs < 0)
        return 3;

    // The card works through a connection of its own. search_path belongs to a session, so the SET
    // inside the schema script does not reach this one and is repeated before any card is opened.
    db::Connection connection(bench::settingsOf(conn, QStringLiteral("bench_title_sales_tab")));
    connection.connect();
    connection.exec(QStringLiteral("SET search_path = zelmo_bench_card"));
    // Larger than any real duration, so the first run always replaces it and the minimum of the
    // runs remains.
    double tabMs = 1e12;
    for (int i = 0; i < kRuns; ++i) {
        // A new card for each run, on title 1: a card whose tab had already been opened could show
        // it again without loading the sales.
        entitylists::TFFicheTitre card(entitylists::CardContext{&connection, nullptr, nullptr}, 1);
        card.resize(1200, 800);
        card.show();
        // Lets the card finish its own opening and first paint before the clock starts, so that
        // only the change of tab is timed.
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        // The tab widget is found by its object name, which must stay "lgOnglets" in the card.
        card.findChild<QTabWidget *>(QStringLiteral("lgOnglets"))
            ->setCurrentIndex(entitylists::TFFicheTitre::TabVentes);
        QApplication::processEvents(); // first paint, footer totals
        tabMs = std::min(tabMs, t.nsecsElapsed() / 1e6);
        // Checked after the time is taken, so it costs nothing in the result. A tab that loaded
        // fewer rows would otherwise pass for a fast one.
        if (card.data().qVentes->rowCount() != kRows)
            return 3;
    }

    // CASCADE takes the tables and sequences along. The schema script also begins with a drop, so
    // a schema left by an interrupted run does not block the next.
    bench::exec(conn, "DROP SCHEMA zelmo_bench_card CASCADE");
    PQfinish(conn);

    std::printf("sales lines of the title: %d\n", kRows);
    std::printf("libpq fetch of the tab's statement (floor): %.1f ms\n", floorMs);
    std::printf("\"Ventes\" tab opened (dataset, grid, totals, first paint): %.1f ms\n", tabMs);
    // The best tab time over the floor: 150 ms against 100 ms prints 1.50, within the goal.
    std::printf("ratio tab / floor: %.2f (goal <= 2)\n", tabMs / floorMs);
    return 0;
}
