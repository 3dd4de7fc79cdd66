/*
 * Drives two workbook imports against a PostgreSQL schema: one stores provisions by contract and
 * date, the other adds REF codes to the supports found by UPC. Apart from the xls case, the tests
 * build small xlsx files through a Python child, run an import on them and compare its result with
 * a one-line text dump of the tables. Rows from an earlier import stay in place within a test, so
 * later expected dumps still contain them. Both imports are also made to fail partway through a
 * file, after which the dump must show none of its rows.
 */
#include "salesimports/ProvisionsImport.h"
#include "salesimports/RefFromUpcImport.h"
#include "salesimports/catalogue/ColumnSlots.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::salesimports;

namespace
{

// Writes the rows (JSON: numbers, texts, null, {"d": "yyyy-mm-dd"} for a
// date) as the first sheet of an xlsx through Debian's python3-openpyxl.
void writeWorkbook(const QString &path, const char *rowsJson)
{
    // A null leaves its cell out but still uses up its column number, so the values after it keep
    // their place under the headers. Counting starts at 1 because openpyxl numbers rows and
    // columns from 1; the messages checked below use the same row numbers.
    const char *script = R"(
import datetime, json, sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
for r, row in enumerate(json.loads(sys.argv[2]), start=1):
    for c, v in enumerate(row, start=1):
        if isinstance(v, dict):
            v = datetime.datetime.strptime(v['d'], '%Y-%m-%d')
        if v is not None:
            ws.cell(row=r, column=c, value=v)
wb.save(sys.argv[1])
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(script), path, QString::fromUtf8(rowsJson)});
    // False covers both a Python that did not start and one still running after 60 seconds.
    // ASSERT_ macros need a void function and return from this helper only, not from the calling
    // test.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

struct ProvisionsFixture : ::testing::Test {
    std::unique_ptr<test::SchemaConnection> db;
    QTemporaryDir dir;
    void SetUp() override
    {
        // Comes before the connection is opened, so db is still null if the macro leaves SetUp
        // here.
        ZELMO_REQUIRE_PG();
        db = std::make_unique<test::SchemaConnection>();
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Dumps the table as one string, ordered by contract and then closing date, for example
    // "12/3/2024-12-31/null". concat_ws drops nulls without a trace, hence the coalesce that keeps
    // the last place visible. An empty table makes string_agg return null, which the tests expect
    // as "".
    QString provisions()
    {
        return db->connection
            .selectValue(QStringLiteral(
                "SELECT string_agg(concat_ws('/', idcontrat, montant, datecloture, "
                "coalesce(dateliberation::text, 'null')), ' ' ORDER BY idcontrat, datecloture) "
                "FROM provisions"))
            .toString();
    }
};

} // namespace

TEST_F(ProvisionsFixture, ReplacesPerContractAndDateSkipsRowsWithoutContract)
{
    // Headers anywhere in row 1, the last of equal headers winning; rows
    // without a contract (empty, text, totals) skipped, even with an amount.
    writeWorkbook(path("p1.xlsx"), R"([
        ["Date constitution", "N°Contrat", "x", "PPR sur période", "Date libération", "N°Contrat"],
        [{"d": "2024-06-30"}, 999, null, 100.5, {"d": "2025-06-30"}, 12],
        [{"d": "2024-06-30"}, null, null, 7, null, 13],
        [{"d": "2024-06-30"}, null, null, 50, null, null],
        [null, null, null, 150, null, "Total"],
        [{"d": "2024-12-31"}, null, null, 3, null, 12]
    ])");
    // The first data row belongs to contract 12 from the sixth column, not 999 from the second,
    // because both columns are headed "N°Contrat". The amounts 50 and 150 stand on rows without a
    // contract number, which leaves three of five rows.
    const ProvisionsImportResult first = importProvisions(db->connection, path("p1.xlsx"));
    EXPECT_TRUE(first.missingColumns.isEmpty());
    EXPECT_EQ(first.written, 3);
    EXPECT_EQ(provisions(), "12/100.5/2024-06-30/2025-06-30 12/3/2024-12-31/null 13/7/2024-06-30/null");

    // The same contract and date again: replaced, not added; a contract
    // without a constitution date is reported and not written.
    writeWorkbook(path("p2.xlsx"), R"([
        ["N°Contrat", "PPR sur période", "Date constitution", "Date libération"],
        [12, 80, {"d": "2024-06-30"}, null],
        [14, 5, null, null]
    ])");
    const ProvisionsImportResult second = importProvisions(db->connection, path("p2.xlsx"));
    EXPECT_EQ(second.written, 1);
    // A rejected row does not stop the import: contract 12 in the same file is still written.
    // Contract 14 is the second data row, and the header counts as row 1, hence "Ligne 3".
    ASSERT_EQ(second.rejectedRows.size(), 1);
    EXPECT_TRUE(second.rejectedRows.first().startsWith(QStringLiteral("Ligne 3 ")));
    // Replacing covers the whole row: the amount goes from 100.5 to 80 and the earlier release
    // date becomes null. The two rows whose contract and date are not in the second file stay as
    // they were.
    EXPECT_EQ(provisions(), "12/80/2024-06-30/null 12/3/2024-12-31/null 13/7/2024-06-30/null");
}

TEST_F(ProvisionsFixture, MissingHeadersAndFailuresWriteNothing)
{
    // "N° Contrat" with a space does not count as "N°Contrat", and "Date constitution" is absent;
    // both are reported in one go.
    writeWorkbook(path("bad.xlsx"),
                  R"([["N° Contrat", "PPR sur période", "Date libération"], [1, 2, null]])");
    const ProvisionsImportResult refused = importProvisions(db->connection, path("bad.xlsx"));
    EXPECT_EQ(refused.missingColumns,
              QStringList({QStringLiteral("Colonne \"N°Contrat\" introuvable"),
                           QStringLiteral("Colonne \"Date constitution\" introuvable")}));
    EXPECT_EQ(provisions(), "");

    // A failure on the third row rolls the first two back and names the row.
    db->connection.execScript(QStringLiteral(
        "CREATE FUNCTION refuse_provision() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN IF NEW.idcontrat = 3 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END$$; "
        "CREATE TRIGGER refuse_provision BEFORE INSERT ON provisions FOR EACH ROW "
        "EXECUTE FUNCTION refuse_provision();"));
    writeWorkbook(path("mid.xlsx"), R"([
        ["N°Contrat", "PPR sur période", "Date constitution", "Date libération"],
        [1, 1, {"d": "2024-06-30"}, null], [2, 1, {"d": "2024-06-30"}, null], [3, 1, {"d": "2024-06-30"}, null]
    ])");
    try {
        importProvisions(db->connection, path("mid.xlsx"));
        ADD_FAILURE() << "the import went through";
    } catch (const ProvisionsImportError &e) {
        // Contract 3 is the third data row, so it stands on row 4 of the sheet.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Ligne 4 ")));
    }
    EXPECT_EQ(provisions(), "");
    // No file of this name was created; the import throws instead of returning a result with
    // missing columns.
    EXPECT_THROW(importProvisions(db->connection, path("none.xlsx")), FileRefused);
}

// The old workbook format reads the same way (make_provisions_xls.py writes it).
TEST_F(ProvisionsFixture, ReadsAnXlsWorkbook)
{
    const ProvisionsImportResult result =
        importProvisions(db->connection, test::fixturePath(QStringLiteral("salesimports/provisions.xls")));
    EXPECT_TRUE(result.missingColumns.isEmpty());
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(provisions(), "21/250.25/2024-06-30/2025-06-30 22/10/2024-12-31/null");
}

namespace
{

// Adds the supports and codes tables to the provisions fixture. Log lines pile up in `lines` over
// successive runs, so a test that runs twice clears it in between.
struct RefsFixture : ProvisionsFixture {
    QStringList lines;
    // Without `ref` the column is stored as SQL null, not as an empty text. The returned id is
    // what code() needs to attach codes.
    int release(const char *nom, const char *ref = nullptr)
    {
        return db->connection
            .selectValue(
                QStringLiteral("INSERT INTO supports (nom, ref) VALUES (:n, :r) RETURNING idsupport"),
                {{QStringLiteral("n"), Variant(nom)},
                 {QStringLiteral("r"), ref ? Variant(ref) : Variant::null()}})
            .toInt();
    }
    void code(int idsupport, const char *type, const char *code)
    {
        db->connection.exec(
            QStringLiteral("INSERT INTO codes (idsupport, codetype, code) VALUES (:s, :t, :c)"),
            {{QStringLiteral("s"), Variant(idsupport)},
             {QStringLiteral("t"), Variant(type)},
             {QStringLiteral("c"), Variant(code)}});
    }
    int run(const char *file)
    {
        RefFromUpcFeedback feedback;
        feedback.log = [this](const QString &line) { lines << line; };
        return importRefFromUpc(db->connection, path(file), feedback);
    }
    // Gives name, ref and sorted REF codes for each support, in id order. A null ref shows as "-",
    // while a support without REF codes simply ends there: "A/-".
    QString state()
    {
        return db->connection
            .selectValue(
                QStringLiteral("SELECT string_agg(concat_ws('/', s.nom, coalesce(s.ref, '-'), "
                               "(SELECT string_agg(c.code, ',' ORDER BY c.code) FROM codes c WHERE "
                               "c.idsupport = s.idsupport "
                               "AND c.codetype = 'REF')), ' ' ORDER BY s.idsupport) FROM supports s"))
            .toString();
    }
};

} // namespace

TEST_F(RefsFixture, AddsUnknownReferencesAndFillsEmptyRefs)
{
    // A has neither ref nor REF code, B already has a ref, and C has a REF code but no ref.
    const int a = release("A");
    const int b = release("B", "KEEP");
    const int c = release("C");
    code(a, "UPC", "3700000000011");
    code(b, "UPC", "3700000000028");
    code(c, "UPC", "3700000000035");
    code(c, "REF", "CREF");
    // Numeric UPC cells read as integer text; cells trimmed; header skipped.
    writeWorkbook(path("refs.xlsx"), R"([
        ["UPC", "Référence"],
        [3700000000011, " NEW1 "],
        ["3700000000028", "NEW2"],
        ["9999999999999", "X"],
        ["3700000000035", "CREF"],
        [" 3700000000011", "NEW2"]
    ])");
    // Counts the references added, NEW1 and NEW2, not the five rows read.
    EXPECT_EQ(run("refs.xlsx"), 2);
    // The last row names A's UPC, yet NEW2 is already known because the second row gave it to B: a
    // reference is looked up among all supports, including those added earlier in the same run.
    EXPECT_EQ(lines,
              QStringList({"UPC 3700000000011", "  Réf NEW1 inconnue, ajout", "    mise à jour du support",
                           "UPC 3700000000028", "  Réf NEW2 inconnue, ajout", "UPC 9999999999999",
                           "  inconnu", "UPC 3700000000035", "  Réf CREF déjà connue", "UPC 3700000000011",
                           "  Réf NEW2 déjà connue"}));
    // B gains the code NEW2 but keeps its ref KEEP. C keeps its null ref, since a reference
    // already known changes nothing.
    EXPECT_EQ(state(), "A/NEW1/NEW1 B/KEEP/NEW2 C/-/CREF");

    // Only the header row: nothing.
    lines.clear();
    writeWorkbook(path("header.xlsx"), R"([["UPC", "Référence"]])");
    EXPECT_EQ(run("header.xlsx"), 0);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(RefsFixture, AFailureMidFileChangesNothing)
{
    const int a = release("A");
    const int b = release("B");
    code(a, "UPC", "1");
    code(b, "UPC", "2");
    // codes.code holds 40 characters: the second reference cannot be stored.
    writeWorkbook(path("long.xlsx"),
                  R"([["UPC", "Réf"], [1, "R1"], [2, "0123456789012345678901234567890123456789X"]])");
    try {
        run("long.xlsx");
        ADD_FAILURE() << "the run went through";
    } catch (const RefFromUpcError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Ligne 3 ")));
    }
    // Row 2 had been accepted with R1 for A before row 3 failed on 41 characters; neither the code
    // nor the ref of A remains.
    EXPECT_EQ(state(), "A/- B/-");
}
