// Produces one payee's statement PDF from work tables filled with N sales
// lines (queries, layout and PDF), for a statement of about 10 pages and one
// of about 1 000, and prints pages per second and the per-page cost ratio of
// the long one to the short one. The floor is QPdfWriter alone drawing the
// same texts at the same places, printed beside it.
//
//   bench_statement_pdf
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   resources: ZELMO_RESOURCES_DIR, else the program folder beside this one
//   goals: at least 100 statement pages per second; the 1 000-page statement
//          within 1.2 times the per-page cost of the 10-page one
#include "appcore/db/Connection.h"
#include "bench/DatabaseBenchSupport.h"
#include "royaltystatements/report/ReportFonts.h"
#include "royaltystatements/report/ReportPainter.h"
#include "royaltystatements/report/ReportPdfExport.h"
#include "royaltystatements/statement/ProduceStatement.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

const QString kDatabase = QStringLiteral("zelmo_bench_statement_pdf");

// Can be called again with another line count: the work tables are emptied first, while the
// company, payee, contract and their link are inserted only if absent. The amounts in tmpbenef are
// fixed at 1000 and do not follow the number of sales lines, so only the amount of detail grows
// between two calls.
void fillWorkTables(db::Connection &c, int lines)
{
    c.execScript(QStringLiteral(
        "DELETE FROM tmpven; DELETE FROM tmpprojets; DELETE FROM tmpbenef; DELETE FROM tmpctr;"
        " DELETE FROM tmplistebenefs; DELETE FROM tmpcalcul;"
        " INSERT INTO societes (idsociete, nom) VALUES (1, 'Label One') ON CONFLICT DO NOTHING;"
        " INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (1, 'Payee A') ON CONFLICT DO NOTHING;"
        " INSERT INTO contrats (idcontrat, idsociete, numero, isactive) VALUES (1, 1, 'C1', true)"
        "  ON CONFLICT DO NOTHING;"
        " INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, proratad)"
        "  SELECT 1, 1, 100, 100 WHERE NOT EXISTS (SELECT 1 FROM liencontratbenef);"
        " INSERT INTO tmpcalcul (idcalculation, forcedatedebut, datemin, datemax)"
        "  VALUES (1, false, '2024-01-01', '2024-03-31');"
        " INSERT INTO tmplistebenefs (idbeneficiaire) VALUES (1);"
        " INSERT INTO tmpctr (idcontrat, idsociete, nom, pctretours, pctretourssupcourts, datedebutdecompte)"
        "  VALUES (1, 1, 'C1', 10, 10, '2024-01-01');"
        " INSERT INTO tmpbenef (idbeneficiaire, idcontrat, idsoc, numctr, lettrage, partn, partd, droits, "
        "soldepre,"
        "  solde, nsolde, mvts, retenuesource, brut, res, ret, sdrm, benefshare)"
        "  VALUES (1, 1, 1, 'C1', 'A', 100, 100, 1000, 0, 1000, 1000, 0, 0, 1000, 0, 0, 0, 1000);"
        " INSERT INTO tmpprojets (id, idcontrat, nom, interprete, totalventes)"
        "  SELECT g, 1, 'Project ' || g, 'Artist', 0 FROM generate_series(1, 5) g;"));
    // Integer division puts six consecutive lines on one release. Line g = 7 belongs to project 3
    // and to release 'S1-C1', with a quantity of 1, an amount of 9.99, a royalty of 0.999 (the 10
    // % of taux) and the date 2024-01-08. The dates run from 2024-01-01 to 2024-03-30, inside the
    // period stored in tmpcalcul.
    c.exec(
        QStringLiteral(
            "INSERT INTO tmpven (id, idcontrat, idprojet, iddistributeur, idtypedistributeur, baseprix, qte, "
            "qteaj,"
            " qteinitiale, numpalier, cumulventes, uniqueobjectid, provenance, typedistrib, refsupport,"
            " typesupport, nomsupport, pays, libellecanal, prorata, titles, taux, montant, brutad, retours,"
            " prixu, ajustsup, isstream, issynchro, pubindicator, qteiszero, dateorigin)"
            " SELECT g, 1, 1 + g % 5, 1, 1, 0, 1 + g % 7, 1 + g % 7, 1 + g % 7, 1, g, 'S' || (g / 6) || "
            "'-C1',"
            " 'Distributor ' || g % 3, 'Physique', 'REF-' || (g / 6), 'CD', 'Album ' || (g / 6), 'FR',"
            " 'Ventes physiques', '100/100', 'Track 1, Track 2', 10, 9.99 * (1 + g % 7), 0.999 * (1 + g % 7),"
            " 0, 9.99, 0, false, false, false, false, date '2024-01-01' + g % 90"
            " FROM generate_series(1, :n) g"),
        {{QStringLiteral("n"), lines}});
}

// seconds is the best of the three runs, while pages and document come from the last one. The
// document is kept so that pdfWriterAlone can draw the same texts.
struct Timing {
    double seconds = 0;
    int pages = 0;
    report::ReportDocument document;
};

Timing produce(db::Connection &c, const QString &path)
{
    // The ids below are those fillWorkTables inserts: calculation 1, company 1 and payee 1. A
    // change there has to be repeated here.
    StatementOptions options;
    options.mode = QStringLiteral("Détaillé");
    options.showSummary = false;
    options.subtitle = QStringLiteral("Q1 2024");
    options.idCalculation = 1;
    StatementRow row;
    row.idsociete = 1;
    row.idbeneficiaire = 1;
    Timing t;
    t.seconds = bench::bestOf(
        3, [] {},
        [&] {
            // The timed part covers both the preparation from the database and the writing of the
            // PDF. The pages are counted before the document is moved out, because a moved-from
            // document can no longer be relied on for its count.
            PreparedStatement s = PrepareStatement(c, options, row);
            report::writeReportPdf(s.document, path);
            t.pages = s.document.pageCount();
            t.document = std::move(s.document);
        });
    return t;
}

// QPdfWriter alone: the same texts drawn at the same places, no layout or queries.
double pdfWriterAlone(const report::ReportDocument &doc, const QString &path)
{
    // Only the text items are drawn; items of other kinds are passed over, so the floor holds the
    // cost of the texts alone.
    return bench::bestOf(
        3, [] {},
        [&] {
            QPdfWriter writer(path);
            // Has to be the same 600 as in k below, and set before the painter starts on the
            // writer, so that the positions land where they should.
            writer.setResolution(600);
            writer.setPageSize(QPageSize(QPageSize::A4));
            // Declared after the writer, so it is destroyed first: that ends the painting and
            // completes the PDF while the writer still exists, within the timed call.
            QPainter painter(&writer);
            // Dots per millimetre, 600 dots to an inch of 25.4 mm: a width of 210 mm becomes about
            // 4961 dots.
            const double k = 600 / 25.4;
            for (size_t p = 0; p < doc.pages.size(); ++p) {
                // A QPdfWriter opens on its first page, so a new one is asked for only from the
                // second on; otherwise the file would start with a blank page.
                if (p > 0)
                    writer.newPage();
                for (const report::ReportItem &item : doc.pages[p].items)
                    if (const auto *t = std::get_if<report::ReportText>(&item)) {
                        painter.setFont(report::reportQFont(t->font));
                        painter.drawText(QRectF(t->rect.x() * k, t->rect.y() * k, t->rect.width() * k,
                                                t->rect.height() * k),
                                         int(t->alignment), t->text);
                    }
            }
        });
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this has to come
    // before it. With offscreen the program runs without a display; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        // Placed after the application object, which Qt needs before it can handle fonts, and
        // before any statement is laid out. Inside the try, so that an exception ends in the
        // message and exit code 1.
        report::ensureReportFonts();
        db::Connection admin(
            bench::benchSettings(QStringLiteral("postgres"), QStringLiteral("bench_statement_pdf")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);
        db::Connection conn(bench::benchSettings(kDatabase, QStringLiteral("bench_statement_pdf")));
        conn.connect();
        bench::createProgramSchema(conn);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("statement.pdf"));

        // The two statements share the same work tables, so each has to be produced before the
        // next fill replaces its lines. The line counts only aim at a page count; the figures
        // below divide by the pages really produced.
        fillWorkTables(conn, 130);
        const Timing small = produce(conn, pdf);
        fillWorkTables(conn, 14000);
        const Timing large = produce(conn, pdf);
        // Draws the long statement's document, to a file of its own, so this time compares with
        // large.seconds and not with the short statement.
        const double floor = pdfWriterAlone(large.document, dir.filePath(QStringLiteral("floor.pdf")));

        // Dividing by pages makes the two lengths comparable: 0.1 s for 10 pages and 12 s for 1
        // 000 pages give 0.010 and 0.012 s a page, a ratio of 1.2.
        const double perPageSmall = small.seconds / small.pages;
        const double perPageLarge = large.seconds / large.pages;
        std::printf("short statement: %d pages in %.3f s (%.0f pages/s)\n", small.pages, small.seconds,
                    small.pages / small.seconds);
        std::printf("long statement: %d pages in %.3f s (%.0f pages/s, goal >= 100)\n", large.pages,
                    large.seconds, large.pages / large.seconds);
        std::printf("per-page cost long/short: %.2f (goal <= 1.2)\n", perPageLarge / perPageSmall);
        std::printf("QPdfWriter alone on the long statement's texts: %.3f s; statement/floor ratio %.2f\n",
                    floor, large.seconds / floor);
        // conn is still open on this database here, and PostgreSQL refuses to drop one in use;
        // FORCE ends that session first.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
