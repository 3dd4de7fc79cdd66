/*
 * Takes the SPPF declaration through its whole course against PostgreSQL: workbooks are analysed,
 * sales are counted per row, and the figures are filled in, exported or repaired. Each test builds
 * its own Declaration, whose temporary folder keeps workbook edits away from the fixtures and from
 * other tests. analyse() has to run before the queries are read; fill() runs it itself and passes
 * the result on. Outcomes are checked against golden files, and by comparing zip members before
 * and after where a file must stay as it was.
 */
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/CodeCaches.h"
#include "salesimports/sppf/SppfExport.h"
#include "salesimports/sppf/SppfFill.h"
#include "salesimports/sppf/SppfRepairs.h"
#include "salesimports/sppf/XlsxCellPatcher.h"
#include "tests/salesimports/sppf/SppfTestSupport.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::salesimports;

namespace
{

// The order of these names is the order of the columns in releases.golden, so moving or adding one
// means writing that file again.
const QStringList ReleaseFields{
    QStringLiteral("nomsupp"),          QStringLiteral("ligne"),       QStringLiteral("codeean"),
    QStringLiteral("declarsppf"),       QStringLiteral("iserror"),     QStringLiteral("totqtedigital"),
    QStringLiteral("totqtephysical"),   QStringLiteral("qtedigsem1"),  QStringLiteral("qtedigsem2"),
    QStringLiteral("qtephyssem1"),      QStringLiteral("qtephyssem2"), QStringLiteral("uniquesppfid"),
    QStringLiteral("uniquesppfidgood"), QStringLiteral("nomprojet"),   QStringLiteral("nbtitres")};
// Tied to titles.golden in the same way.
const QStringList TitleFields{QStringLiteral("nom"),           QStringLiteral("ligne"),
                              QStringLiteral("isrc"),          QStringLiteral("iserror"),
                              QStringLiteral("totqtedigital"), QStringLiteral("qtedigsem1"),
                              QStringLiteral("qtedigsem2"),    QStringLiteral("uniquesppfid")};

// The fixture's sales, the workbooks copied to a temporary folder, and an
// analysis of 2025.
struct Declaration {
    // The order of the members matters. The interaction comes before the feedback, which fetches
    // it when constructed, and the connection before the queries that refer to it. Destruction
    // runs the other way, so the queries go before their connection.
    test::RecordingInteraction interaction;
    test::SchemaConnection db;
    QTemporaryDir dir;
    SppfFiles files;
    test::QuietSppfFeedback feedback;
    SppfAnalysisResult analysis;
    test::SppfQueries queries{db.connection};

    Declaration()
    {
        test::loadSppfSales(db.connection);
        files = test::copySppfWorkbooks(dir.path());
    }
    void analyse(int year = 2025)
    {
        // Both queries are closed first because open() skips a workbook that failed to load.
        // Without this, a second analysis could leave the query of the first one open, and a test
        // would read its old rows.
        queries.releases.close();
        queries.titles.close();
        analysis = analyseSppfWorkbooks(db.connection, files, feedback);
        queries.open(analysis, year);
    }
    SppfFillOutcome fill(bool overwrite)
    {
        // Every fill starts with a new analysis of 2025, so changes a test made to the workbooks
        // or the sales beforehand are taken into account.
        analyse();
        SppfFillRequest request;
        request.files = files;
        request.overwrite = overwrite;
        request.analysis = analysis;
        // A closed query is passed as a null pointer, which is how the fill learns that it has no
        // rows for that workbook.
        request.releases = queries.releases.isOpen() ? &queries.releases : nullptr;
        request.titles = queries.titles.isOpen() ? &queries.titles : nullptr;
        // The error report goes to the temporary folder, where tests can check that it was
        // written, or that it was not.
        request.errorWorkbook = dir.filePath(QStringLiteral("Erreurs export SPPF.xlsx"));
        return fillSppfWorkbooks(request);
    }
};

} // namespace

TEST(SppfDeclaration, TheQueriesCountEachRuleAsTheGoldenTableSays)
{
    ZELMO_REQUIRE_PG();
    Declaration d;
    d.analyse();
    EXPECT_TRUE(d.interaction.messages.isEmpty())
        << d.interaction.messages.join(QLatin1Char('\n')).toStdString();
    // These stop the test because an unloaded workbook leaves its query closed, with no rows to
    // dump below.
    ASSERT_TRUE(d.analysis.supportsLoaded);
    ASSERT_TRUE(d.analysis.titresLoaded);
    // The header rows differ between the workbooks. The tests below that damage a header write to
    // these same rows, 2 and 4.
    EXPECT_EQ(d.analysis.headerS, 2);
    EXPECT_EQ(d.analysis.headerT, 4);
    test::expectGolden(test::dumpRows(d.queries.releases, ReleaseFields), QStringLiteral("releases.golden"));
    test::expectGolden(test::dumpRows(d.queries.titles, TitleFields), QStringLiteral("titles.golden"));
}

TEST(SppfDeclaration, TheWorkTablesHoldTheWorkbooksRows)
{
    ZELMO_REQUIRE_PG();
    Declaration d;
    d.analyse();
    QStringList lines;
    // concat_ws leaves NULL values out together with their separator: 'A', NULL, 'C' gives A|C. A
    // line with fewer parts therefore means a NULL column. The order by ligne keeps the output
    // stable.
    for (const char *sql :
         {"SELECT concat_ws('|', codeean, codesppf, nom, ref, ligne) FROM tmpSupportsSppf ORDER BY ligne",
          "SELECT concat_ws('|', codeisrc, codesppf, nom, artist, ligne) FROM tmpTitresSppf ORDER BY "
          "ligne"}) {
        const db::ResultSet rows = d.db.connection.exec(QString::fromLatin1(sql));
        for (int r = 0; r < rows.rowCount(); ++r)
            lines << rows.text(r, 0);
    }
    // Both tables share one golden file, the releases' rows first and then the titles'.
    test::expectGolden(lines, QStringLiteral("worktables.golden"));
}

TEST(SppfDeclaration, AMissingColumnCodeIsReportedAndTheTitlesAreStillRead)
{
    ZELMO_REQUIRE_PG();
    struct Case {
        // Columns count from 0, so 7 is column H.
        int column;
        QString header;
        // The text the message must quote: the plain code, or the whole pattern where a column
        // accepts more than one code.
        QString missing;
    };
    const std::vector<Case> cases{
        {7, QStringLiteral("QTESV2 "),
         QStringLiteral("^(QTESV2|QTASV2)$")},                   // a trailing blank matches no anchored code
        {0, QStringLiteral("refer1"), QStringLiteral("REFER1")}, // codes are case-sensitive
        {5, QString(), QStringLiteral("EXIDSU")},
    };
    for (const Case &c : cases) {
        Declaration d;
        {
            // The block ends the patcher before the analysis opens the same file.
            XlsxCellPatcher workbook(d.files.supports);
            workbook.setText(2, c.column, c.header);
            workbook.save();
        }
        d.analyse();
        // The whole list is compared, so the missing column must be named first, the refusal of
        // the file must follow, and nothing else may be reported.
        EXPECT_EQ(d.interaction.messages,
                  QStringList(
                      {QStringLiteral("Supports SPPF : il manque la colonne ") + c.missing,
                       QStringLiteral("Le fichier SPPF des supports supports.xlsx n'est pas compatible.")}));
        // The two workbooks are judged separately: the releases are refused and their query stays
        // closed, while the titles load and give rows.
        EXPECT_FALSE(d.analysis.supportsLoaded);
        EXPECT_TRUE(d.analysis.titresLoaded);
        EXPECT_FALSE(d.queries.releases.isOpen());
        EXPECT_GT(d.queries.titles.rowCount(), 0);

        // The next analysis of a sound workbook remembers nothing of this one.
        d.interaction.messages.clear();
        // The damaged copy has to be removed first, since QFile::copy fails when the target
        // exists.
        QFile::remove(d.files.supports);
        QFile::copy(test::sppfFixture(QStringLiteral("supports.xlsx")), d.files.supports);
        d.analyse();
        EXPECT_TRUE(d.interaction.messages.isEmpty());
        EXPECT_TRUE(d.analysis.supportsLoaded);
    }
}

TEST(SppfDeclaration, ATitlesWorkbookWithoutItsHeaderIsNotCompatible)
{
    ZELMO_REQUIRE_PG();
    Declaration d;
    {
        XlsxCellPatcher workbook(d.files.titres);
        // Replaces one code of the titles' header row with a code the analysis does not accept.
        workbook.setText(4, 4, QStringLiteral("BP1CHX"));
        workbook.save();
    }
    // Taken after the header was changed, so the comparison below measures the fill alone.
    const auto before = test::zipMembers(d.files.titres);
    const SppfFillOutcome outcome = d.fill(true);
    // Unlike the releases' workbook, this one is refused with a single message that names no
    // column.
    EXPECT_EQ(d.interaction.messages,
              QStringList({QStringLiteral("Le fichier SPPF des titres titres.xlsx n'est pas compatible.")}));
    EXPECT_FALSE(d.queries.titles.isOpen());
    // Even with overwriting requested, a workbook that was not loaded is listed by its full path
    // and keeps its bytes. The closing message then names it to the user.
    EXPECT_EQ(outcome.leftUntouched, QStringList({d.files.titres}));
    EXPECT_EQ(test::zipMembers(d.files.titres), before);
    EXPECT_TRUE(sppfFillMessage(outcome, QStringLiteral("e.xlsx")).contains(QStringLiteral("titres.xlsx")));
}

TEST(SppfDeclaration, TheFillWritesTheGoldenCellsAndLeavesTheRestOfThePackageAlone)
{
    ZELMO_REQUIRE_PG();
    // Each mode gets fresh copies, because the first fill would leave its figures in the cells and
    // the second would start from them.
    for (const bool overwrite : {true, false}) {
        Declaration d;
        const auto supportsBefore = test::zipMembers(d.files.supports);
        const auto titresBefore = test::zipMembers(d.files.titres);
        const SppfFillOutcome outcome = d.fill(overwrite);
        EXPECT_TRUE(outcome.errorsFound);
        EXPECT_TRUE(outcome.leftUntouched.isEmpty());
        // The two modes have golden files of their own for the workbooks. The error report below
        // has one for both, so overwriting must not change which errors are listed.
        const QString suffix = overwrite ? QStringLiteral("overwrite") : QStringLiteral("keep");
        test::expectGolden(test::dumpWorkbook(d.files.supports),
                           QStringLiteral("fill-supports-%1.golden").arg(suffix));
        test::expectGolden(test::dumpWorkbook(d.files.titres),
                           QStringLiteral("fill-titres-%1.golden").arg(suffix));
        test::expectGolden(test::dumpWorkbook(d.dir.filePath(QStringLiteral("Erreurs export SPPF.xlsx"))),
                           QStringLiteral("fill-errors.golden"));

        for (const auto &[path, before] :
             {std::pair{d.files.supports, supportsBefore}, std::pair{d.files.titres, titresBefore}}) {
            const auto after = test::zipMembers(path);
            // The equal count, together with at(), which throws for an absent name, shows that no
            // part was added, lost or renamed.
            ASSERT_EQ(after.size(), before.size());
            for (const auto &[name, bytes] : before) {
                // The only parts a fill may rewrite. The cells of the sheet are covered by the
                // golden dumps above, and the workbook part is checked separately for each file
                // below.
                const bool edited = name == QLatin1String("xl/worksheets/sheet1.xml") ||
                                    name == QLatin1String("xl/styles.xml") ||
                                    name == QLatin1String("xl/workbook.xml");
                if (!edited) {
                    EXPECT_EQ(after.at(name), bytes) << name.toStdString();
                }
            }
            // Formulas are recalculated when the workbook is opened; a
            // workbook without formulas keeps its workbook part.
            if (path == d.files.supports)
                EXPECT_TRUE(after.at(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad=\"1\""));
            else
                EXPECT_EQ(after.at(QStringLiteral("xl/workbook.xml")),
                          before.at(QStringLiteral("xl/workbook.xml")));
        }
    }
}

TEST(SppfDeclaration, NeitherWorkbookChosenEndsWithTraitementTermine)
{
    ZELMO_REQUIRE_PG();
    Declaration d;
    // With empty paths neither workbook loads, both queries stay closed and the fill receives two
    // null pointers. That counts as a normal end: no exception, no errors and no report file.
    d.files = {};
    const SppfFillOutcome outcome = d.fill(true);
    EXPECT_FALSE(outcome.errorsFound);
    EXPECT_EQ(sppfFillMessage(outcome, QStringLiteral("x")), QStringLiteral("Traitement terminé"));
    EXPECT_FALSE(QFile::exists(d.dir.filePath(QStringLiteral("Erreurs export SPPF.xlsx"))));
}

TEST(SppfDeclaration, ASumPastTheIntegerRangeStopsTheFillWithTheFileUnchanged)
{
    ZELMO_REQUIRE_PG();
    // Sharing the code SP1 puts release 2 on the same workbook row as another release. The added
    // sale is exactly at the limit, so it still fits its column; one more unit on that row makes 2
    // 147 483 648, which does not fit.
    Declaration d;
    // Two releases on one workbook row, together past 2 147 483 647 units.
    d.db.connection.execScript(QStringLiteral(
        "UPDATE supports SET uniquesppfid = 'SP1' WHERE idsupport = 2; "
        "INSERT INTO ventes (idsupport, qte, montant, datevente, idpays, iddistributeur, isstream) "
        "SELECT 2, 2147483647, 2147483647, DATE '2025-02-01', (SELECT min(idpays) FROM pays WHERE code3l = "
        "'FRA'), 902, false"));
    const auto before = test::zipMembers(d.files.supports);
    // The sum must raise an error, not wrap round to a wrong or negative count.
    EXPECT_THROW(d.fill(true), SppfCountOverflow);
    // The overflow has to be noticed before anything is saved, otherwise a half-filled workbook
    // would remain.
    EXPECT_EQ(test::zipMembers(d.files.supports), before);
}

TEST(SppfDeclaration, TheExportHasBothNamedSheets)
{
    ZELMO_REQUIRE_PG();
    Declaration d;
    // The folder is passed with its trailing slash; the year goes into the file name.
    const QString empty = sppfExportFileName(d.dir.path() + QLatin1Char('/'), 2025);
    EXPECT_TRUE(empty.endsWith(QStringLiteral("/Déclarations SPPF - 2025.xlsx")));
    // Null sources stand for queries that are not open. Both sheets are still created, and the
    // dump shows just their names because no cell has a value.
    exportSppfDeclaration(empty, nullptr, nullptr);
    EXPECT_EQ(test::dumpWorkbook(empty),
              QStringList({QStringLiteral("[Supports]"), QStringLiteral("[Titres]")}));

    d.analyse();
    // Exports to the same path again, so the file written above has to give way to the one with
    // rows.
    exportSppfDeclaration(empty, &d.queries.releases, &d.queries.titles);
    test::expectGolden(test::dumpWorkbook(empty), QStringLiteral("export.golden"));
}

TEST(SppfDeclaration, CopyingTheIsrcWritesColumnTOfTheLineInRedBold)
{
    ZELMO_REQUIRE_PG();
    Declaration d;
    d.analyse();
    // The last code passed is the one the title already has. As it is not empty, the call refuses
    // to write a second ISRC and returns false.
    EXPECT_FALSE(copyIsrcToTitresWorkbook(d.db.connection, d.files.titres, 6, QStringLiteral("FRZZZ2500057"),
                                          QStringLiteral("FRXXX2500001"), d.interaction));
    // value(0) gives an empty string when nothing was reported, so a missing message fails the
    // check and does not crash the test.
    EXPECT_EQ(d.interaction.messages.value(0),
              QStringLiteral(
                  "Il y a déjà un code ISRC enregistré pour ce titre, je ne peux pas en ajouter un autre."));

    // With an empty current code the same call is accepted, this time for row 57.
    ASSERT_TRUE(copyIsrcToTitresWorkbook(d.db.connection, d.files.titres, 57, QStringLiteral("FRZZZ2500057"),
                                         QString(), d.interaction));
    const QStringList dump = test::dumpWorkbook(d.files.titres);
    // The dump line gives cell, type, value, weight, colour and font. The colour is written as
    // alpha, red, green and blue, so FFFF0000 is opaque red.
    EXPECT_TRUE(dump.contains(QStringLiteral("T57|s|FRZZZ2500057|bold|FFFF0000|Calibri 11.0")))
        << dump.join(QLatin1Char('\n')).toStdString();
    // The work table is updated along with the file, so the two agree without a new analysis.
    EXPECT_EQ(
        d.db.connection.selectValue(QStringLiteral("SELECT codeisrc FROM tmpTitresSppf WHERE ligne = 57"))
            .toString(),
        QStringLiteral("FRZZZ2500057"));

    // An .xls workbook is refused and left as it is.
    const QString xls = d.dir.filePath(QStringLiteral("titres.xls"));
    QFile f(xls);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // Closing flushes the bytes to disk before the call below looks at the file.
    f.close();
    // Cleared so that value(0) below is the message of this call and not the refusal above.
    d.interaction.messages.clear();
    EXPECT_FALSE(copyIsrcToTitresWorkbook(d.db.connection, xls, 57, QStringLiteral("FRZZZ2500057"), QString(),
                                          d.interaction));
    EXPECT_TRUE(d.interaction.messages.value(0).contains(QStringLiteral(".xlsx")));
}

TEST(SppfDeclaration, TheRepairsStoreTheirCodes)
{
    ZELMO_REQUIRE_PG();
    Declaration d;
    // The helpers report to the same recording interaction, which is how the server error at the
    // end of this test reaches its messages.
    QueryHelpers helpers(d.db.connection, d.interaction);
    CodeCaches codes(d.db.connection, helpers);
    // Holds the UPC codes in memory. It starts empty here, so the entry found later can only come
    // from the copy below.
    SppfUpcCodes upc;
    upc.load(d.db.connection);
    EXPECT_EQ(upc.size(), 0);

    // One call has three effects, checked in turn: the release's codeean, a UPC row in codes that
    // points to the release, and the entry in the loaded list, which needs no reload.
    ASSERT_TRUE(copySppfEanToRelease(helpers, codes, upc, 3, QStringLiteral("3700000000035"),
                                     QStringLiteral("Nom SPPF")));
    EXPECT_EQ(d.db.connection.selectValue(QStringLiteral("SELECT codeean FROM supports WHERE idsupport = 3"))
                  .toString(),
              QStringLiteral("3700000000035"));
    EXPECT_EQ(d.db.connection
                  .selectValue(QStringLiteral(
                      "SELECT concat_ws('|', provider, title, idsupport) FROM codes WHERE codetype = 'UPC'"))
                  .toString(),
              QStringLiteral("SPPF|Nom SPPF|3"));
    EXPECT_TRUE(upc.contains(QStringLiteral("3700000000035")));
    // The same code for another release is refused, since a UPC may belong to one release only.
    EXPECT_FALSE(copySppfEanToRelease(helpers, codes, upc, 5, QStringLiteral("3700000000035"),
                                      QStringLiteral("Autre")));
    // Comparing the whole list also shows that the first, accepted copy reported nothing.
    EXPECT_EQ(d.interaction.messages,
              QStringList({QStringLiteral("Un support lié à ce code UPC existe déjà")}));

    // The results of these calls are not looked at here; the queries below read what was stored.
    copySppfCodeToRelease(helpers, 5, QStringLiteral("SP5"));
    copySppfCodeToTitle(helpers, 5, QStringLiteral("TS5"));
    addSppfIsrcToTitle(codes, 5, QStringLiteral("Titre SPPF"), QStringLiteral("Artiste"),
                       QStringLiteral("FRXXX2500005"));
    // For a release the code goes to uniquesppfidgood, for a title to uniquesppfid.
    EXPECT_EQ(d.db.connection
                  .selectValue(QStringLiteral("SELECT uniquesppfidgood FROM supports WHERE idsupport = 5"))
                  .toString(),
              QStringLiteral("SP5"));
    EXPECT_EQ(d.db.connection.selectValue(QStringLiteral("SELECT uniquesppfid FROM titres WHERE idtitre = 5"))
                  .toString(),
              QStringLiteral("TS5"));
    EXPECT_EQ(
        d.db.connection
            .selectValue(QStringLiteral("SELECT concat_ws('|', code, provider, title, artist) FROM codes "
                                        "WHERE codetype = 'ISRC' AND idtitre = 5"))
            .toString(),
        QStringLiteral("FRXXX2500005|SPPF|Titre SPPF|Artiste"));
    // Four repairs have succeeded by now but two notices are expected, so not every repair
    // announces itself. The count is asserted because the next lines index the list.
    ASSERT_EQ(d.interaction.toasts.size(), 2u);
    EXPECT_EQ(d.interaction.toasts[0].title, QStringLiteral("Correspondance SPPF"));
    EXPECT_EQ(d.interaction.toasts[0].text, QStringLiteral("Correspondance enregistrée !"));

    // An SPPF code longer than the column: the server's error is shown once, no notice.
    d.interaction.messages.clear();
    // 25 characters are more than the column accepts, so the server rejects the update.
    copySppfCodeToRelease(helpers, 5, QString(25, QLatin1Char('X')));
    ASSERT_EQ(d.interaction.messages.size(), 1);
    EXPECT_TRUE(d.interaction.messages[0].startsWith(QStringLiteral("Erreur SQL")));
    // Still the two earlier notices: a failed update must not announce success.
    EXPECT_EQ(d.interaction.toasts.size(), 2u);
}
