/*
 * Exercises the workbook imports for titles, SPPF titles and payees without opening a window, and
 * checks both what lands in the tables and what the user is told. Each test attaches a
 * RecordingInteraction to a feedback object with setInteraction before the import, then reads the
 * collected messages and toasts. An import returns true when it went through; on false, the tests
 * expect a single message and no titles written. Each run starts from a new schema unless a test
 * repeats an import on purpose, so the counts are exact.
 */
#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueRun.h"
#include "salesimports/catalogue/SpreadsheetImports.h"
#include "tests/salesimports/catalogue/CatalogueTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace zelmo;

namespace
{

QString fixture(const char *path)
{
    return test::fixturePath(QStringLiteral("catalogue/") + QString::fromLatin1(path));
}

// Keeps the log lines in the order they arrive, so a test can check what an import reported row by
// row. Only log() is replaced; messages and toasts still go through the interaction that is set on
// the base class.
struct LoggingFeedback : salesimports::CatalogueFeedback {
    void log(const QString &line) override { lines << line; }
    QStringList lines;
};

} // namespace

// In update mode a known title with an empty artist gets the file's artist
// text; its ISRC and SPPF key codes are found again, not duplicated.
TEST(SpreadsheetImports, SppfUpdateCompletesKnownTitles)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    salesimports::CatalogueFeedback feedback;
    test::RecordingInteraction interaction;
    feedback.setInteraction(interaction);
    // The first run, not in update mode, fills the empty schema with the file's two titles, which
    // the second run must then recognise.
    ASSERT_TRUE(salesimports::ImportTitresSppf(db.connection, fixture("sppf/sppf.xlsx"), false, feedback));
    // Leaves exactly two gaps for the second run: one title without its artist text, and the SPPF
    // key K2 missing from the codes.
    db.connection.execScript(QStringLiteral("UPDATE titres SET interprete = NULL WHERE isrc = 'FRQEL2600002'; "
                                      "DELETE FROM codes WHERE codetype = 'SPPFKEY' AND code = 'K2'"));
    // Taken after K2 was deleted, so the later codes + 1 means that K2 alone was added back. A
    // duplicated ISRC or key code would make the total higher.
    const int codes = db.connection.selectValue(QStringLiteral("SELECT count(*) FROM codes")).toInt();

    ASSERT_TRUE(salesimports::ImportTitresSppf(db.connection, fixture("sppf/sppf.xlsx"), true, feedback));
    // Only the title whose artist was cleared counts as updated; the other one had nothing to
    // complete and is left out of the notice.
    EXPECT_EQ(interaction.toasts.back().text,
              QStringLiteral("Import terminé, 0 nouveau(x) titre(s), 1 mis à jour"));
    EXPECT_EQ(
        db.connection.selectValue(QStringLiteral("SELECT interprete FROM titres WHERE isrc = 'FRQEL2600002'"))
            .toString(),
        QStringLiteral(", Martin Léa"));
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM codes")).toInt(), codes + 1);
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM titres")).toInt(), 2);
}

// The workbook imports find a title by the ISRC it holds, even when the
// ISRC is on the title only (entered by hand, no code): no second title.
TEST(SpreadsheetImports, ATitleHoldingTheIsrcIsNotCreatedAgain)
{
    ZELMO_REQUIRE_PG();
    for (const char *format : {"sppf", "titres"}) {
        // Each format gets its own schema, so title 77 is the only title present when the import
        // starts.
        test::SchemaConnection db;
        LoggingFeedback feedback;
        test::RecordingInteraction interaction;
        feedback.setInteraction(interaction);
        const bool sppf = QLatin1String(format) == QLatin1String("sppf");
        const QString isrc = sppf ? QStringLiteral("FRQEL2600002") : QStringLiteral("FRQEL2500001");
        // The title is inserted with no row in codes, so a search through the codes alone would
        // miss it. The fixed id 77 lets the log line be compared exactly.
        db.connection.exec(
            QStringLiteral("INSERT INTO titres (idtitre, nom, isrc) VALUES (77, 'À la main', :isrc)"),
            {{QStringLiteral("isrc"), isrc}});
        ASSERT_TRUE(
            sppf ? salesimports::ImportTitresSppf(db.connection, fixture("sppf/sppf.xlsx"), false, feedback)
                 : salesimports::ImportTitresFromSpreadsheet(db.connection, fixture("titres/titres.xlsx"),
                                                             feedback));
        EXPECT_EQ(db.connection
                      .selectValue(QStringLiteral("SELECT count(*) FROM titres WHERE isrc = :isrc"),
                                   {{QStringLiteral("isrc"), isrc}})
                      .toInt(),
                  1)
            << format;
        // The SPPF workbook gives two titles when imported into an empty schema. Here the total is
        // again 2 because one of its ISRCs is matched to title 77 and only the other title is
        // created.
        EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM titres")).toInt(), 2)
            << format;
        // One line per row of that ISRC.
        feedback.lines.removeDuplicates();
        // Comparing the whole list, rather than searching it, also shows that the import logged
        // nothing else.
        EXPECT_EQ(feedback.lines,
                  QStringList{QStringLiteral("ISRC %1 déjà au catalogue : titre 77").arg(isrc)})
            << format;
    }
}

// The payees workbook imported twice: the second run creates nothing and
// names the contract and payees it found already there.
TEST(SpreadsheetImports, PayeesImportedTwiceReuseWhatExists)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    test::RecordingInteraction interaction;
    // Gives artists, contracts and payees as one string, such as 2/2/4. It holds db by reference,
    // so each call reads the tables as they are at that moment.
    const auto counts = [&db] {
        return db.connection
            .selectValue(QStringLiteral("SELECT (SELECT count(*) FROM artists) || '/' || "
                                        "(SELECT count(*) FROM contrats) || '/' || "
                                        "(SELECT count(*) FROM beneficiaires)"))
            .toString();
    };
    LoggingFeedback first;
    first.setInteraction(interaction);
    ASSERT_TRUE(salesimports::ImportBeneficiaires(db.connection, fixture("beneficiaires/beneficiaires.xlsx"),
                                                  false, first));
    EXPECT_EQ(counts(), QStringLiteral("2/2/4"));
    // The rows of C1 after those of C2 join the contract C1 made before.
    EXPECT_EQ(first.lines.filter(QStringLiteral("Contrat C1 déjà existant")).size(), 1);
    // The schema was empty, so no payee may be reported as found. This also means the payee lines
    // of the second run come from reuse, not from repeats within the file.
    EXPECT_TRUE(first.lines.filter(QStringLiteral("Bénéficiaire")).isEmpty());

    // A separate feedback object keeps the lines of the first run out of the checks on the second.
    LoggingFeedback second;
    second.setInteraction(interaction);
    ASSERT_TRUE(salesimports::ImportBeneficiaires(db.connection, fixture("beneficiaires/beneficiaires.xlsx"),
                                                  false, second));
    EXPECT_EQ(counts(), QStringLiteral("2/2/4"));
    EXPECT_EQ(second.lines.filter(QStringLiteral("Bénéficiaire")).size(), 4);
    // The id is assigned by the database, so it is looked up rather than written into the expected
    // line. All the log lines are printed if the check fails.
    EXPECT_TRUE(second.lines.contains(
        QStringLiteral("Bénéficiaire Alice déjà existant, réutilisé (idbeneficiaire %1)")
            .arg(db.connection
                     .selectValue(
                         QStringLiteral("SELECT idbeneficiaire FROM beneficiaires WHERE nom = 'Alice'"))
                     .toInt())))
        << second.lines.join(QLatin1Char('\n')).toStdString();
}

// A workbook without SPPF's columns in its first ten rows is refused and
// nothing is written.
TEST(SpreadsheetImports, SppfWithoutItsColumnsIsRefused)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    salesimports::CatalogueFeedback feedback;
    test::RecordingInteraction interaction;
    feedback.setInteraction(interaction);
    EXPECT_FALSE(salesimports::ImportTitresSppf(db.connection, fixture("believe_xlsx/catalogue.xlsx"), false,
                                                feedback));
    // None of the eight columns is in this workbook, so the message names them all, by their
    // readable names and not by header codes such as EXISRC.
    EXPECT_EQ(
        interaction.messages,
        QStringList({QStringLiteral("Ce fichier n'est pas au bon format, colonnes non trouvées : ISRC,Clé "
                                    "interne SPPF,Titre,Nom artiste 1,Prénom artiste 1,Nom artiste 2,"
                                    "Prénom artiste 2,Durée\ncontactez le support technique")}));
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM titres")).toInt(), 0);
}

// An ISRC or SPPF key longer than its column stops the run on its row instead
// of being cut into another title's code; nothing is written.
TEST(SpreadsheetImports, SppfCodesLongerThanTheirColumnAreRefused)
{
    ZELMO_REQUIRE_PG();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sppf.xlsx"));
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Phonogrammes");
    // The first data row is valid and comes before the bad one, so the test also shows that a good
    // row already read is not kept. The second ISRC has 19 characters once its hyphens are removed
    // (FRQEL2600002BIS2024), over the limit of 15.
    const char *rows[][8] = {{"EXISRC", "BP1CHR", "EXTITR", "EXNAR1", "EXPAR1", "EXNAR2", "EXPAR2", "EXDUR3"},
                             {"FRQEL2600001", "K1", "Un", "Martin", "Léa", "", "", "3:00"},
                             {"FR-QEL-26-00002-BIS-2024", "K2", "Deux", "Martin", "Léa", "", "", "3:00"}};
    // The bounds repeat the size of rows: one header and two data rows of eight cells. Change them
    // together with the table.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c)
            worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), rows[r][c], nullptr);
    // The file is written to disk only by workbook_close, which also frees the workbook, so it
    // must succeed before the import opens the path.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    test::SchemaConnection db;
    salesimports::CatalogueFeedback feedback;
    test::RecordingInteraction interaction;
    feedback.setInteraction(interaction);
    EXPECT_FALSE(salesimports::ImportTitresSppf(db.connection, path, false, feedback));
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].contains(
        QStringLiteral("ISRC trop long (15 caractères au plus) : FRQEL2600002BIS2024")))
        << interaction.messages[0].toStdString();
    EXPECT_EQ(test::catalogueDump(db.connection), QStringList());
}

// A row the server refuses undoes the whole run of the titles and payees
// imports, and the message says so.
TEST(SpreadsheetImports, AFailingRowUndoesTheWholeRun)
{
    ZELMO_REQUIRE_PG();
    // The constraint makes the server reject one row of the file, and format is the name by which
    // runImportCase picks the import.
    struct Case {
        const char *constraint;
        const char *format;
        const char *file;
    } cases[] = {
        {"ALTER TABLE titres ADD CONSTRAINT refused CHECK (nom <> 'Sans ISRC')", "Titres",
         "titres/titres.xlsx"},
        {"ALTER TABLE beneficiaires ADD CONSTRAINT refused CHECK (nom <> 'Dan')", "Beneficiaires",
         "beneficiaires/beneficiaires.xlsx"},
    };
    for (const Case &c : cases) {
        // A new schema for each case keeps the constraint and rows of one case out of the next.
        test::SchemaConnection db;
        db.connection.exec(QString::fromUtf8(c.constraint));
        salesimports::CatalogueFeedback feedback;
        test::RecordingInteraction interaction;
        feedback.setInteraction(interaction);
        EXPECT_FALSE(test::runImportCase(db.connection, QString::fromLatin1(c.format), fixture(c.file), false,
                                         feedback));
        ASSERT_EQ(interaction.messages.size(), 1) << c.format;
        // PostgreSQL names the violated constraint in its error, so finding "refused" shows that
        // the run failed on the intended row and not for another reason.
        EXPECT_TRUE(interaction.messages[0].contains(QStringLiteral("refused"))) << c.format;
        EXPECT_TRUE(interaction.messages[0].endsWith(salesimports::nothingWrittenNote())) << c.format;
        EXPECT_EQ(test::catalogueDump(db.connection), QStringList()) << c.format;
    }
}
