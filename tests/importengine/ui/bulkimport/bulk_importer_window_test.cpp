/*
 * Drives the bulk importer window without a database: the tests fill its fields, call its preview
 * or import method directly, and compare the grid and the callbacks with expected text. The
 * fixture writes the file and sets the fields, and a recorder takes the place of the start, row
 * and stop callbacks. The preview fills vtOriginal, whose record 0 holds the field names. The
 * import covers the whole file and uses those names as JSON keys only while the file is still the
 * one that was loaded.
 */
#include "appcore/data/MemoryRowSource.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "importengine/ui/bulkimport/TFBulkImporter.h"
#include "tests/support/RecordingInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using zelmo::importengine::TFBulkImporter;

namespace
{

// Start and stop share one list so that their order can be compared, while rows are kept apart
// with their number and JSON text. Each callback logs its call before it may throw, so a failed
// start or stop still appears in calls.
struct Recorder {
    QStringList calls;
    std::vector<std::pair<int, QString>> rows;
    bool failStart = false;
    bool failStop = false;

    void attach(TFBulkImporter &w)
    {
        w.SetCallbacks(
            [this](QObject *sender, const QString &file, const QString &tab) {
                // Only the file's name is kept, because the temporary folder differs from run to
                // run.
                calls << QStringLiteral("start %1 [%2]").arg(QFileInfo(file).fileName(), tab);
                if (failStart)
                    throw std::runtime_error("value too long for type character varying(200)");
            },
            [this](QObject *, int n, const QString &json) { rows.emplace_back(n, json); },
            [this](QObject *, bool success) {
                calls << QStringLiteral("stop %1").arg(success);
                // Only a stop that announces success throws, as a refused commit would; a stop
                // with false is just logged.
                if (failStop && success)
                    throw std::runtime_error("COMMIT refused");
            });
    }
};

// A window set up on a file, with nothing taken from stored settings.
struct Window {
    QTemporaryDir dir;
    TFBulkImporter w;
    Recorder rec;
    zelmo::test::RecordingInteraction interaction;

    explicit Window(const QByteArray &csv, const QString &type = QStringLiteral("CSV"))
    {
        const QString path = dir.filePath(QStringLiteral("liste.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(csv);
        // Closing flushes the text to disk before the window reads the file.
        f.close();
        w.EFilename->setText(path);
        w.EType->setCurrentText(type);
        w.EHeaderH->setText(QStringLiteral("1"));
        w.EDelim->clear();
        w.cbUnQuote->setChecked(false);
        w.EXlsTab->clear();
        w.EMaxLine->clear();
        rec.attach(w);
    }
    // Field 0 is the line number, so the file's first column is field 1.
    QString cell(int record, int field) const { return w.vtOriginal->value(record, field).toString(); }
};

// The first and third names are equal, and the lines are uneven: "Deux" has no third cell, while
// "Trois" ends in a tab and so has an empty one.
const QByteArray kCsv = "Titre\tPrix unitaire\tTitre\n"
                        "Un\t1,5\tx\n"
                        "Deux\t2\n"
                        "Trois\t3\t\n"
                        "Quatre\t4\ty\n";

} // namespace

TEST(TFBulkImporter, PreviewGrid)
{
    Window t(kCsv);
    t.w.FormShow();
    // FormShow fills the empty line limit with 300; the 3 set next must win over it.
    EXPECT_EQ(t.w.EMaxLine->text(), QStringLiteral("300"));
    t.w.EMaxLine->setText(QStringLiteral("3"));
    t.w.LoadPreviewGrid();

    // The tab found in the file, written as its hexadecimal code.
    EXPECT_EQ(t.w.EDelim->text(), QStringLiteral("$09"));
    ASSERT_EQ(t.w.vtOriginal->fieldCount(), 4); // Col_NumLigne and three used columns
    EXPECT_EQ(t.w.vtOriginal->field(0).name, QStringLiteral("Col_NumLigne"));
    EXPECT_EQ(t.w.vtOriginal->field(3).name, QStringLiteral("Col_C"));
    EXPECT_EQ(t.w.tvOriginal->gridModel()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("A.1 Titre"));
    // Record 0 the names, then lines 1 to 3, the header line included.
    ASSERT_EQ(t.w.vtOriginal->rowCount(), 4);
    // Record 0 holds the cleaned name, without capital or space, while record 1 keeps the header
    // cells as written.
    EXPECT_EQ(t.cell(0, 2), QStringLiteral("prixunitaire"));
    EXPECT_EQ(t.cell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(t.cell(1, 1), QStringLiteral("Titre"));
    EXPECT_EQ(t.cell(3, 0), QStringLiteral("3"));
    // Record 3 is the line "Deux", whose missing third cell reads as an empty string.
    EXPECT_EQ(t.cell(3, 3), QString());

    t.w.MakeHeadersUnique();
    // The first "titre" keeps its name and only the repeated one gets a number.
    EXPECT_EQ(t.cell(0, 3), QStringLiteral("titre1"));
    EXPECT_EQ(t.w.FieldDefinitionFor(2),
              QStringLiteral("<field name=\"\" col=\"2\" ghregex=\"prixunitaire\" />"));
}

// The whole file goes out, not only the preview's lines, and "Import done"
// follows the stop that succeeded.
TEST(TFBulkImporter, ImportSendsEveryRowAfterTheHeader)
{
    Window t(kCsv);
    // A limit of 2 previews just the header and "Un", yet four rows must go out below.
    t.w.EMaxLine->setText(QStringLiteral("2"));
    t.w.LoadPreviewGrid();
    t.w.MakeHeadersUnique();
    t.w.bImportClick();

    EXPECT_EQ(t.rec.calls, QStringList({"start liste.csv []", "stop 1"}));
    ASSERT_EQ(t.rec.rows.size(), 4u);
    EXPECT_EQ(t.rec.rows[0].first, 1);
    EXPECT_EQ(t.rec.rows[0].second, QStringLiteral(R"({"titre":"Un","prixunitaire":"1,5","titre1":"x"})"));
    // A short line still carries all the keys, with an empty text for the missing cell.
    EXPECT_EQ(t.rec.rows[1].second, QStringLiteral(R"({"titre":"Deux","prixunitaire":"2","titre1":""})"));
    EXPECT_EQ(t.rec.rows[3].first, 4);
    EXPECT_EQ(t.w.LStatus->text(), QStringLiteral("Import done, 4 line(s)"));

    // Without "Make headers unique" the repeated name still gets a key of its own.
    t.rec.rows.clear();
    // Loading again puts the file's own names back in record 0, which drops "titre1"; the import
    // then tells the repeated key apart itself, as "titre_2".
    t.w.LoadPreviewGrid();
    t.w.bImportClick();
    ASSERT_FALSE(t.rec.rows.empty());
    EXPECT_EQ(t.rec.rows[0].second, QStringLiteral(R"({"titre":"Un","prixunitaire":"1,5","titre_2":"x"})"));

    // Another file named after the load: its own header, not the grid's names.
    const QString other = t.dir.filePath(QStringLiteral("autre.csv"));
    {
        QFile f(other);
        f.open(QIODevice::WriteOnly);
        f.write("Code\tNom\nc1\tn1\n");
    }
    // The grid still holds the names of liste.csv here, so reusing them for the other file would
    // show up as "titre" keys.
    t.w.MakeHeadersUnique();
    t.w.EFilename->setText(other);
    t.rec.rows.clear();
    t.w.bImportClick();
    ASSERT_EQ(t.rec.rows.size(), 1u);
    EXPECT_EQ(t.rec.rows[0].second, QStringLiteral(R"({"code":"c1","nom":"n1"})"));
}

TEST(TFBulkImporter, FixedWidthSendsNothing)
{
    Window t(kCsv, QStringLiteral("FIX"));
    t.w.LoadPreviewGrid();
    EXPECT_EQ(t.w.vtOriginal->rowCount(), 0);
    t.w.bImportClick();
    // Start and stop still run around an import that has no rows.
    EXPECT_EQ(t.rec.calls, QStringList({"start liste.csv []", "stop 1"}));
    EXPECT_TRUE(t.rec.rows.empty());
    EXPECT_EQ(t.w.LStatus->text(), QStringLiteral("Import done, 0 line(s)"));
}

TEST(TFBulkImporter, FailuresAreShownAndNeverReportedDone)
{
    {
        Window t(kCsv);
        t.rec.failStop = true;
        t.w.bImportClick();
        // The failed stop is not followed by a second one with false, and its message goes to both
        // the label and the user.
        EXPECT_EQ(t.rec.calls, QStringList({"start liste.csv []", "stop 1"}));
        EXPECT_EQ(t.w.LStatus->text(), QStringLiteral("COMMIT refused"));
        EXPECT_EQ(t.interaction.messages, QStringList({"COMMIT refused"}));
    }
    {
        Window t(kCsv);
        t.rec.failStart = true;
        t.w.bImportClick();
        // When start throws, neither a row nor a stop follows.
        EXPECT_EQ(t.rec.calls, QStringList({"start liste.csv []"}));
        EXPECT_TRUE(t.rec.rows.empty());
        EXPECT_FALSE(t.w.LStatus->text().startsWith(QStringLiteral("Import done")));
    }
    {
        Window t(kCsv);
        // The file holds CSV text, so opening it as a workbook fails: one message, and an empty
        // grid.
        t.w.EType->setCurrentText(QStringLiteral("XLS"));
        t.w.LoadPreviewGrid();
        EXPECT_EQ(t.interaction.messages.size(), 1);
        EXPECT_EQ(t.w.vtOriginal->rowCount(), 0);
    }
}

// A workbook: the sheet list, the chosen sheet with every used column and
// its cells trimmed, and the sheet's name handed to the start.
TEST(TFBulkImporter, WorkbookSheets)
{
    Window t(QByteArray(), QStringLiteral("XLS"));
    const QString path = t.dir.filePath(QStringLiteral("cat.xlsx"));
    {
        lxw_workbook *wb = workbook_new(path.toUtf8().constData());
        lxw_worksheet *first = workbook_add_worksheet(wb, "Résumé");
        worksheet_write_string(first, 0, 0, "ignored", nullptr);
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Titres");
        worksheet_write_string(ws, 0, 0, "Code", nullptr);
        // Column index 3 is D; B and C are left unwritten to check that gaps keep their place.
        worksheet_write_string(ws, 0, 3, "Durée", nullptr);
        worksheet_write_string(ws, 1, 0, "  A1  ", nullptr);
        worksheet_write_number(ws, 1, 3, 215, nullptr);
        worksheet_write_number(ws, 2, 0, 2.25, nullptr);
        // The library writes the file only on closing, so this has to come before the load.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    t.w.EFilename->setText(path);
    // Chosen before the load fills the sheet list; the load must keep this choice rather than fall
    // back to the first sheet.
    t.w.EXlsTab->setCurrentText(QStringLiteral("Titres"));
    t.w.LoadPreviewGrid();

    ASSERT_EQ(t.w.EXlsTab->count(), 2);
    EXPECT_EQ(t.w.EXlsTab->itemText(0), QStringLiteral("Résumé"));
    EXPECT_EQ(t.w.EXlsTab->currentText(), QStringLiteral("Titres"));
    ASSERT_EQ(t.w.vtOriginal->fieldCount(), 5); // columns A to D, B and C empty
    // The accent is dropped as well as the capital.
    EXPECT_EQ(t.cell(0, 4), QStringLiteral("duree"));
    EXPECT_EQ(t.cell(2, 1), QStringLiteral("A1"));

    t.w.bImportClick();
    EXPECT_EQ(t.rec.calls, QStringList({"start cat.xlsx [Titres]", "stop 1"}));
    ASSERT_EQ(t.rec.rows.size(), 2u);
    // B and C both have an empty name: the first keeps the empty key and the second becomes "_2",
    // the same suffix as in "titre_2". The number 215 goes out as text.
    EXPECT_EQ(t.rec.rows[0].second, QStringLiteral(R"({"code":"A1","":"","_2":"","duree":"215"})"));
    EXPECT_EQ(t.rec.rows[1].second, QStringLiteral(R"({"code":"2.25","":"","_2":"","duree":""})"));
}
