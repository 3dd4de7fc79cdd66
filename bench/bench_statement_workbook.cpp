// Writes one payee's statement workbook of 300 000 lines (ten contracts, the
// shipped "Comptabilité détaillée" format: 22 columns, one sheet per
// contract, totals) and prints the best of three against a floor measured in
// the same run: the same export query fetched through libpq and the same
// cells written by libxlsxwriter directly.
//
//   bench_statement_workbook [lines]    (default 300000)
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   resources: ZELMO_RESOURCES_DIR, else the program folder beside this one
//   goal: within 1.5 times the floor

#include "appcore/db/Query.h"
#include "bench/DatabaseBenchSupport.h"
#include "royaltystatements/exports/ExportStatementToExcel.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// main drops this database at the end, so the name must never be that of a database worth keeping.
const QString kDatabase = QStringLiteral("zelmo_bench_workbook");
const QString kFormat = QStringLiteral("Comptabilité détaillée.fed");

// Fills the tables for one payee. The ids 1 given here to the beneficiary, the company and the
// calculation are the ones floorRun binds and main passes to the export, so they must change
// together.
void fill(db::Connection &c, int lines)
{
    // Ids are given outright so that the modulo expressions land on rows that exist. Odd sales
    // name a title and even ones a support: sale g = 7 gets title 8 and a null support, g = 8 gets
    // support 9 and a null title.
    c.execScript(QStringLiteral(
        "INSERT INTO societes (idsociete, nom) VALUES (1, 'Label');"
        "INSERT INTO artists (idad, nom) VALUES (1, 'Artiste');"
        "INSERT INTO beneficiaires (idbeneficiaire, idad, nom) VALUES (1, 1, 'Benef');"
        "INSERT INTO projets (idprojet, nom, interprete, label) SELECT g, 'P' || g, 'Interprète', 'Label' "
        " FROM generate_series(1, 20) g;"
        "INSERT INTO supports (idsupport, nom, ref, idprojet, codeean) SELECT g, 'R' || g, 'REF' || g, g % "
        "20 + 1,"
        " '3760000' || lpad(g::text, 6, '0') FROM generate_series(1, 200) g;"
        "INSERT INTO titres (idtitre, nom, idprojet, isrc) SELECT g, 'T' || g, g % 20 + 1, 'FRX00' || g"
        " FROM generate_series(1, 2000) g;"
        "INSERT INTO distributeurs (iddistributeur, nom) VALUES (1, 'Distrib');"
        "INSERT INTO ventes (idvente, datevente, idsupport, idtitre, qte) SELECT g, DATE '2024-01-01' + g % "
        "90,"
        " CASE WHEN g % 2 = 0 THEN g % 200 + 1 END, CASE WHEN g % 2 = 1 THEN g % 2000 + 1 END, 1"
        " FROM generate_series(1, 10000) g;"
        "INSERT INTO tmpctr (idcontrat, idsociete, nom) SELECT g, 1, 'Contrat ' || g FROM generate_series(1, "
        "10) g;"
        "INSERT INTO tmpbenef (idbeneficiaire, idcontrat, idsoc, idartist, nombenef)"
        " SELECT 1, g, 1, 1, 'Benef' FROM generate_series(1, 10) g;"
        "INSERT INTO tmpcalcul (idcalculation, forcedatedebut, datemin, datemax) VALUES (1, false, NULL, "
        "'2024-03-31');"));
    db::Query q(c);
    // Line g goes to contract g % 10 + 1, so 300000 lines give 30000 per contract. Each contract
    // meets two projects: contract 4 takes the g ending in 3, hence projects 4 and 14. The id g %
    // 10000 + 1 stays within the 10000 sales inserted above, and every seventh line has a rate of
    // 0 instead of 10.
    q.setSql(QStringLiteral(
        "INSERT INTO tmpven (id, idcontrat, idprojet, iddistributeur, baseprix, qte, qteaj, provenance, "
        "typedistrib,"
        " typesupport, pays, prorata, taux, montant, brutad, retours, prixu, prix, brut, proratan, proratad, "
        "drm,"
        " supportcourt, qteiszero, datevente)"
        " SELECT g % 10000 + 1, g % 10 + 1, g % 20 + 1, 1, 1, g % 50, 0, 'Import', 'Physique', 'CD', 'FR', "
        "'1/1',"
        "  CASE WHEN g % 7 = 0 THEN 0 ELSE 10 END, g % 100 * 0.37, g % 100 * 0.37, g % 3 * 0.1, 9.99, 9.99,"
        "  g % 100 * 3.7, 1, 1, 0.05, g % 4 = 0, false, DATE '2024-01-01' + g % 90"
        " FROM generate_series(1, :n) g"));
    q.bind(QStringLiteral("n"), lines);
    q.execute();
    // Gives the planner statistics on the rows just loaded; without them the timed queries could
    // be planned on poor row estimates.
    c.exec(QStringLiteral("ANALYZE"));
}

// The floor: the export query through libpq and its cells written straight
// to a workbook, one sheet per contract, without formats or totals.
void floorRun(db::Connection &c, const ExportFormat &format, const QString &file)
{
    db::Query q(c);
    q.setSql(StatementExportQuery());
    q.bind(QStringLiteral("idbeneficiaire"), 1);
    q.bind(QStringLiteral("idsociete"), 1);
    q.open();
    const db::ResultSet &rs = q.result();
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory and flushes it when a later
    // one begins, so cells must be written in row order, as the loop below does.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet *ws = nullptr;
    // No contract has this id, so the first result row always creates a sheet and ws is set before
    // any cell is written.
    int contract = -1;
    int row = 0;
    for (int r = 0; r < rs.rowCount(); ++r) {
        // Result column 5 carries the contract id. A change of id starts a sheet, so the rows have
        // to arrive grouped by contract: ids 1, 1, 2 give two sheets, while 1, 2, 1 would give
        // three.
        const int k = rs.value(r, 5).toInt();
        if (k != contract) {
            contract = k;
            ws = workbook_add_worksheet(wb, nullptr);
            row = 1;
        }
        for (int i = 0; i < kExportFieldCount; ++i) {
            const ExportFieldSlot &s = format.fields[i];
            // Slot i of the format describes result column i. Its column number counts from 1,
            // with 0 or less meaning not exported, whereas libxlsxwriter counts from 0: column 3
            // is written at index 2.
            if (s.column <= 0 || rs.isNull(r, i))
                continue;
            if (s.type == 's')
                worksheet_write_string(ws, row, s.column - 1, rs.text(r, i).toUtf8().constData(), nullptr);
            else
                worksheet_write_number(ws, row, s.column - 1, rs.value(r, i).toDouble(), nullptr);
        }
        ++row;
    }
    // Assembles and compresses the file, so this cost belongs to the measured floor; it also frees
    // the workbook and its sheets.
    workbook_close(wb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 300000;
    try {
        // A session on another database is needed, because PostgreSQL refuses to drop the database
        // a session is connected to.
        db::Connection admin(bench::benchSettings(QStringLiteral("postgres"), QStringLiteral("bench")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);
        db::Connection c(bench::benchSettings(kDatabase, QStringLiteral("bench_statement_workbook")));
        c.connect();
        bench::createProgramSchema(c);
        fill(c, lines);

        QTemporaryDir dir;
        StatementExportRequest request;
        request.formatFolder = bench::resourcesDir();
        request.formatFile = kFormat;
        request.exportFolder = dir.path();
        request.startupDir = dir.path();
        request.idCalculation = 1;
        ExportFormat format;
        // Read once, outside the timed part: floorRun needs the column positions to write the same
        // cells as the format asks for.
        if (!ParseExportFormat(request.formatFolder, kFormat, format, zelmo::consoleInteraction()))
            throw std::runtime_error("the shipped format cannot be read");

        const double floor = bench::bestOf(
            3, [] {}, [&] { floorRun(c, format, dir.filePath(QStringLiteral("floor.xlsx"))); });
        const double exportTime = bench::bestOf(
            3, [] {}, [&] { ExportStatementToExcel(c, request, 1, 1); });
        std::printf("lines %d\nfloor (libpq + libxlsxwriter) %.3f s\nExportStatementToExcel %.3f s\n"
                    "ratio %.2f (goal <= 1.5)\n",
                    lines, floor, exportTime, exportTime / floor);
        // The connection c is still open here, and a plain DROP DATABASE fails while other
        // sessions use the database; FORCE ends them first.
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_statement_workbook: %s\n", e.what());
        return 1;
    }
}
