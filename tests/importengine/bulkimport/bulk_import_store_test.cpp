// The bulk importer's rows stored by the service the main window uses, on
// the real server: file, reader, JSON rows and storage together.
#include "appcore/bulkimport/BulkImportStore.h"
#include "importengine/bulkimport/BulkImportRun.h"
#include "importengine/bulkimport/BulkSource.h"
#include "tests/support/SchemaSetup.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xlsxwriter.h>

using namespace zelmo;
using zelmo::bulk::BulkImporterCallbacks;
using zelmo::bulk::BulkSource;
using zelmo::bulk::BulkSourceOptions;
using zelmo::bulkimport::BulkImportStore;

namespace
{

// Binds the importer's three callbacks to the store: start, then a post for each row, then stop.
// The lambdas hold the store by reference, so it must outlive the callbacks. The QObject argument
// isn't needed here.
BulkImporterCallbacks storeCallbacks(BulkImportStore &store)
{
    return {[&](QObject *, const QString &file, const QString &tab) { store.start(file, tab); },
            [&](QObject *, int n, const QString &json) { store.post(n, json); },
            [&](QObject *, bool success) { store.stop(success); }};
}

// A row as read back. The JSON is parsed so that comparisons don't depend on key order or spacing
// in the stored text.
struct StoredRow {
    int number;
    nlohmann::json data;
};

// Reads the rows of all imports together, ordered by row number, so it suits a database holding a
// single import.
std::vector<StoredRow> storedRows(db::Connection &conn)
{
    std::vector<StoredRow> out;
    const db::ResultSet r =
        conn.exec(QStringLiteral("SELECT rownumber, data FROM bulkdata ORDER BY rownumber"));
    for (int i = 0; i < r.rowCount(); ++i)
        out.push_back({r.value(i, 0).toInt(), nlohmann::json::parse(r.text(i, 1).toStdString())});
    return out;
}

// Writes the bytes as given, with no line-end conversion. A failure is recorded without stopping
// the test, and the path is returned either way.
QString writeText(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// Throws when the key is missing or its value isn't a JSON string, so each use also checks that
// numbers were stored as text.
std::string field(const StoredRow &row, const char *name)
{
    return row.data.at(name).get<std::string>();
}

} // namespace

// Follows a workbook all the way to the tables, with a repeated header, number cells and cells
// that were never written.
TEST(BulkImportStorage, ThreeRowSheet)
{
    ZELMO_REQUIRE_PG();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ventes.xlsx"));
    {
        lxw_workbook *wb = workbook_new(path.toUtf8().constData());
        // A sheet that must not be read stands first, so the import only succeeds if the sheet is
        // picked by name.
        workbook_add_worksheet(wb, "Notes");
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Ventes T1");
        worksheet_write_string(ws, 0, 0, "Titre", nullptr);
        worksheet_write_string(ws, 0, 1, "Quantité", nullptr);
        worksheet_write_string(ws, 0, 2, "Titre", nullptr);
        const char *titles[] = {"Un", "Deux \"2\"", "Trois"};
        for (int r = 0; r < 3; ++r) {
            worksheet_write_string(ws, r + 1, 0, titles[r], nullptr);
            // Gives 1.5, 3 and 4.5; the middle one shows how a whole number is written as text.
            worksheet_write_number(ws, r + 1, 1, (r + 1) * 1.5, nullptr);
        }
        // Sheet row 2, counted from 0, is the second data row. The other two rows have no third
        // cell at all.
        worksheet_write_string(ws, 2, 2, "  padded  ", nullptr);
        // Closing is what writes the file and frees the workbook, so it has to come before the
        // source opens the path.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }

    test::SchemaConnection db;
    BulkImportStore store(db.connection);
    BulkSourceOptions options;
    options.type = bulk::BulkFileType::Xls;
    options.sheetName = QStringLiteral("Ventes T1");
    BulkSource source(path, options);
    // Returns the number of data rows; the header line isn't counted.
    EXPECT_EQ(bulk::RunBulkImport(nullptr, path, source, 1, {}, storeCallbacks(store)), 3);

    const db::ResultSet imp =
        db.connection.exec(QStringLiteral("SELECT idimport, type, tabname FROM imports"));
    ASSERT_EQ(imp.rowCount(), 1);
    EXPECT_EQ(imp.text(0, 1), QStringLiteral("BulkImport"));
    EXPECT_EQ(imp.text(0, 2), QStringLiteral("Ventes T1"));
    // Ties the rows to the import just created, through its own key.
    EXPECT_EQ(db.connection
                  .selectValue(QStringLiteral("SELECT count(*) FROM bulkdata WHERE idimport = :i"),
                               {{QStringLiteral("i"), imp.value(0, 0)}})
                  .toInt(),
              3);

    const auto rows = storedRows(db.connection);
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[size_t(i)].number, i + 1);
    // Keys are the normalised headers: "Quantité" becomes "quantite", and the second "Titre"
    // becomes "titre_2".
    EXPECT_EQ(field(rows[0], "titre"), "Un");
    EXPECT_EQ(field(rows[0], "quantite"), "1.5");
    EXPECT_EQ(field(rows[1], "titre"), "Deux \"2\"");
    EXPECT_EQ(field(rows[1], "quantite"), "3");
    EXPECT_EQ(field(rows[1], "titre_2"), "padded");
    // A cell that was never written is stored as an empty string under its key, not left out.
    EXPECT_EQ(field(rows[2], "titre_2"), "");
}

// Tab, backslash and newline are characters that a text transfer to the server could take for
// separators or escapes. The second record ends in a backslash and the letter n, which must not
// come back as a line break.
TEST(BulkImportStorage, TabBackslashAndNewlineRoundTrip)
{
    ZELMO_REQUIRE_PG();
    QTemporaryDir dir;
    const QString path = writeText(dir, QStringLiteral("odd.csv"),
                                   "code;texte\n"
                                   "1;\"a\tb\"\n"
                                   "2;C:\\dossier\\n\n"
                                   "3;\"premier\nsecond\"\n");
    test::SchemaConnection db;
    BulkImportStore store(db.connection);
    BulkSource source(path, BulkSourceOptions{});
    // Four line breaks follow the header, but the quoted one belongs to a cell, so there are three
    // records.
    EXPECT_EQ(bulk::RunBulkImport(nullptr, path, source, 1, {}, storeCallbacks(store)), 3);

    const auto rows = storedRows(db.connection);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(field(rows[0], "texte"), "a\tb");
    EXPECT_EQ(field(rows[1], "texte"), "C:\\dossier\\n");
    EXPECT_EQ(field(rows[2], "texte"), "premier\nsecond");
    EXPECT_EQ(field(rows[2], "code"), "3");
    // A text file has no sheet, so the tab name is empty. Qt compares a null and an empty string
    // as equal, so either passes.
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT tabname FROM imports")).toString(), QString());
}

// A row that cannot be sent ends the import: stop is told, and neither the
// imports row nor any bulkdata row remains.
TEST(BulkImportStorage, FailureInTheMiddleLeavesNothing)
{
    ZELMO_REQUIRE_PG();
    QTemporaryDir dir;
    const QString path = writeText(dir, QStringLiteral("five.csv"), "n\n1\n2\n3\n4\n5\n");
    test::SchemaConnection db;
    BulkImportStore store(db.connection);
    BulkImporterCallbacks callbacks = storeCallbacks(store);
    std::vector<bool> stops;
    // Rows 1 and 2 are passed to the store before the third throws, so there is something to undo.
    callbacks.cbPost = [&](QObject *, int n, const QString &json) {
        if (n == 3)
            throw std::runtime_error("lecture interrompue");
        store.post(n, json);
    };
    // Records the flag and still forwards it, because the store can only undo its work if it is
    // told.
    callbacks.cbStop = [&](QObject *, bool success) {
        stops.push_back(success);
        store.stop(success);
    };
    BulkSource source(path, BulkSourceOptions{});
    // The exception must reach the caller after stop has been called, not be swallowed.
    EXPECT_THROW(bulk::RunBulkImport(nullptr, path, source, 1, {}, callbacks), std::runtime_error);
    // Exactly one stop, with false: a second call or a true would fail here.
    EXPECT_EQ(stops, std::vector<bool>{false});
    // An open transaction would keep the connection tied to the failed import.
    EXPECT_FALSE(db.connection.inTransaction());
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM imports")).toInt(), 0);
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM bulkdata")).toInt(), 0);
}
