/*
 * Builds the input of sales pre-import tests: spreadsheet or CSV files on disk, and a database
 * with one distributor. A test composes rows from kHeader and line(), writes them under the
 * fixture's folder with path(), and passes the paths through files(). settings() supplies matching
 * options tied to the distributor that the constructor inserted. Files and database belong to the
 * fixture, so it must outlive the import being tested.
 */
#pragma once

#include "appcore/db/Connection.h"
#include "salesimports/SalesImportTables.h"
#include "salesimports/SalesPreImport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>
#include <variant>
#include <vector>

namespace zelmo::salesimports::test
{

using Cell = std::variant<std::string, double>;
using Sheet = std::pair<std::string, std::vector<std::vector<Cell>>>;

// line() fills its 15 cells by position in this order, so a column added or moved here has to
// change there too.
inline const std::vector<Cell> kHeader = {"ISRC", "Titre",  "Album",   "Artiste", "Artiste album",
                                          "Type", "Qte",    "Montant", "Devise",  "Date",
                                          "Ref",  "Source", "PU",      "Retours", "Montant retours"};

// A sales line of the test definition (the returns columns left empty).
inline std::vector<Cell> line(const std::string &isrc, double qte, double amount,
                              const std::string &currency = "", const std::string &date = "2024-01-15",
                              const std::string &source = "Spotify")
{
    // The unit price is fixed at 1.0 and not derived: line("X", 2, 10) gives quantity 2, amount
    // 10, unit price 1 and the title "Titre X".
    return {isrc, "Titre " + isrc, "Album", "Artiste", "", "T", qte, amount, currency, date,
            "",   source,          1.0,     "",        ""};
}

// Cell types are kept: text is written as text and doubles as numbers. The assertion requires a
// void function, so a failure doesn't stop the calling test by itself.
inline void writeWorkbook(const QString &path, const std::vector<Sheet> &sheets)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    for (const auto &[name, rows] : sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.c_str());
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (const auto *s = std::get_if<std::string>(&rows[r][c])) {
                    // An empty string leaves the cell out of the sheet altogether, so readers meet
                    // a missing cell and not an empty text.
                    if (!s->empty())
                        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), s->c_str(), nullptr);
                } else {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), std::get<double>(rows[r][c]),
                                           nullptr);
                }
            }
    }
    // libxlsxwriter writes the file only on closing, which also frees the workbook and its sheets.
    // Without this call there is no file, and its result is where write errors appear.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// Cells are joined with ";" and not quoted, so text containing ";" or a line break would shift the
// columns. An empty string gives an empty field, as in "a;;b". Numbers keep up to 12 significant
// digits, so 1.0 becomes "1".
inline void writeCsv(const QString &path, const std::vector<std::vector<Cell>> &rows)
{
    QByteArray out;
    for (const auto &row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += ';';
            if (const auto *s = std::get_if<std::string>(&row[c]))
                out += QByteArray::fromStdString(*s);
            else
                out += QByteArray::number(std::get<double>(row[c]), 'g', 12);
        }
        out += '\n';
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(out);
}

// A database with the schema and one distributor, and a folder for files.
struct SalesImportFixture {
    zelmo::test::SchemaConnection db;
    QTemporaryDir dir;
    int distributor = 0;

    // The model and the kept rate are stored on the distributor row, so they reach the import
    // through the database and not through settings().
    explicit SalesImportFixture(const QString &model = QStringLiteral("*"), double kept = 100)
    {
        distributor =
            db.connection
                .selectValue(QStringLiteral("INSERT INTO distributeurs (nom, signature, modeleprovenance, "
                                            "tauxagarder) VALUES ('Distrib', 'DIS', :m, :t) "
                                            "RETURNING iddistributeur"),
                             {{QStringLiteral("m"), model}, {QStringLiteral("t"), kept}})
                .toInt();
    }
    // Only builds the name; the file exists once one of the writers has run.
    QString path(const QString &name) const { return dir.filePath(name); }
    QString text(const QString &statement) { return db.connection.selectValue(statement).toString(); }
    double number(const QString &statement) { return db.connection.selectValue(statement).toDouble(); }

    static QString definition()
    {
        return zelmo::test::fixturePath(QStringLiteral("salesimports/ventes_test.zelmosalesfilter"));
    }

    // Ids start at 1 and follow the order of the paths, so the second path gets idfile 2.
    static std::vector<SalesImportFile> files(const QStringList &paths)
    {
        std::vector<SalesImportFile> files;
        int id = 0;
        for (const QString &p : paths) {
            SalesImportFile file;
            file.idfile = ++id;
            file.Filename = p;
            files.push_back(file);
        }
        return files;
    }

    // Returns a new object on each call, which a test can alter freely. Its source model is "*"
    // even when the constructor stored another one on the distributor.
    SalesPreImportSettings settings() const
    {
        SalesPreImportSettings s;
        s.definitionFile = definition();
        s.definitionName = QStringLiteral("Test ventes et retours");
        s.saleDate = QDate(2024, 3, 31);
        s.iddistributeur = distributor;
        s.adjustments.sourceModel = QStringLiteral("*");
        return s;
    }
};

} // namespace zelmo::salesimports::test
