/*
 * Checks the steps between a source file and a JSON row, with no database involved. BulkSource
 * cuts a file into records and gives its header texts, the naming functions turn headers into
 * distinct keys, and BulkJsonRow joins those keys with a record's cells. Test files are written
 * byte by byte into a temporary folder, so that encoding, line breaks and quoting are exactly
 * those each case needs.
 */
#include "importengine/bulkimport/BulkColumnNames.h"
#include "importengine/bulkimport/BulkJsonRow.h"
#include "importengine/bulkimport/BulkSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace zelmo::bulk;

namespace
{

// Writes the bytes untouched; encoding and line ends are the caller's choice.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Collects the records from first to last, counted from 1 and both included; a last of 0 reads to
// the end. Cells arrive as views that own no text, so they are copied before being kept.
std::vector<QStringList> readAll(BulkSource &source, int first = 1, int last = 0)
{
    std::vector<QStringList> out;
    source.forEachRecord(first, last, [&](int, const std::vector<QStringView> &cells) {
        QStringList row;
        for (const QStringView c : cells)
            row << c.toString();
        out.push_back(row);
        return true;
    });
    return out;
}

// Runs one row through a fresh BulkJsonRow. The views point into the caller's cells, so the loop
// must take each by reference: a copy would be gone before build reads it.
QString build(const QStringList &names, const QStringList &cells)
{
    BulkJsonRow row(names);
    std::vector<QStringView> views;
    for (const QString &c : cells)
        views.push_back(c);
    return row.build(views);
}

} // namespace

TEST(BulkColumnNames, NormalisedUniqueAndDistinct)
{
    // Accents are folded, while spaces, brackets and the euro sign are dropped; an underscore is
    // kept, as the next line shows.
    EXPECT_EQ(NormaliseColumnName(QStringLiteral("Prix unitaire (€)")), QStringLiteral("prixunitaire"));
    EXPECT_EQ(NormaliseColumnName(QStringLiteral("Année_Réf 2")), QStringLiteral("annee_ref2"));
    EXPECT_EQ(NormaliseColumnName(QString()), QString());

    // Blank headers become "col" and names are trimmed first, so " titre " and "titre" clash. Each
    // base name has its own counter: col, col1, col2 beside titre, titre1.
    EXPECT_EQ(MakeHeadersUnique({"", " titre ", "", "titre", ""}),
              QStringList({"col", "titre", "col1", "titre1", "col2"}));

    // Repeats get _2, _3 ... and never a name another column holds.
    EXPECT_EQ(DistinctJsonKeys({"a", "b", "a", "a", "a_2", ""}),
              QStringList({"a", "b", "a_3", "a_4", "a_2", ""}));
    // An empty name counts as a name too: the first keeps it and the second gets the suffix alone.
    EXPECT_EQ(DistinctJsonKeys({"", ""}), QStringList({"", "_2"}));

    EXPECT_EQ(PreviewColumnCaption(0, QStringLiteral("Titre")), QStringLiteral("A.1 Titre"));
    // The index counts from 0, so 200 is column 201, or 7 × 26 + 19: G then S. The space stays
    // even without a title.
    EXPECT_EQ(PreviewColumnCaption(200, QString()), QStringLiteral("GS.201 "));
}

TEST(BulkJsonRow, EveryValueIsAnEscapedString)
{
    EXPECT_EQ(build({"a", "b", "c"}, {"12", "", "x\"y"}), QStringLiteral(R"({"a":"12","b":"","c":"x\"y"})"));
    // Missing cells are empty strings; repeated names stay apart.
    EXPECT_EQ(build({"t", "t"}, {"1"}), QStringLiteral(R"({"t":"1","t_2":""})"));
    // A longer row keeps its extra values under the column letters.
    EXPECT_EQ(build({"a"}, {"1", "", "3"}), QStringLiteral(R"({"a":"1","c":"3"})"));
    // With no names at all, values go under their column letters, and the empty first cell is left
    // out.
    EXPECT_EQ(build({}, {"", "v"}), QStringLiteral(R"({"b":"v"})"));

    // Whatever a cell holds, the row parses back to the same text.
    const QString nasty = QStringLiteral("tab\there\\ \"q\" line\r\nnext ") + QChar(1) + QChar(0x1f) +
                          QChar(0) + QStringLiteral(" é€😀");
    const QString json = build({"v", "w"}, {nasty, "b"});
    const auto parsed = nlohmann::json::parse(json.toStdString());
    // The length is carried along in both conversions, so the zero character inside the text is
    // compared as well and doesn't end it.
    EXPECT_EQ(QString::fromStdString(parsed.at("v").get<std::string>()), nasty);
}

TEST(BulkSource, DelimitedTextRecords)
{
    QTemporaryDir dir;
    // An empty delimiter asks for detection, and "detected" is what delimiterText must report in
    // either case.
    struct Case {
        const char *name;
        QByteArray bytes;
        QString delimiter;
        bool unquote;
        QString detected;
        std::vector<QStringList> rows;
    };
    // A delimiter may be given as "$" and a decimal character code: "$59" is the semicolon, and a
    // detected tab is reported as "$09". With one comma and one semicolon, or no candidate at all,
    // the comma is taken. The UTF-16 case passes its length of 10 bytes, since its zero bytes
    // would otherwise end the literal early.
    const std::vector<Case> cases = {
        {"tab detected, short lines", "a\tb\tc\n1\t2\n", {}, false, "$09", {{"a", "b", "c"}, {"1", "2"}}},
        {"semicolon by code", "a;b,c\r\n1;2,3\r\n", "$59", false, ";", {{"a", "b,c"}, {"1", "2,3"}}},
        {"comma wins a tie", "a,b;c\n", {}, false, ",", {{"a", "b;c"}}},
        {"none of the five", "alone\nx\n", {}, false, ",", {{"alone"}, {"x"}}},
        {"quoted break and doubled quote",
         "a,b\n\"line1\nline2\",\"say \"\"hi\"\"\"\nx,\"\"\"\n",
         {},
         false,
         ",",
         {{"a", "b"}, {"line1\nline2", "say \"hi\""}, {"x", "\""}}},
        {"unquote whole lines", "\"a,b\"\n\"1,2\"\n", ",", true, ",", {{"a", "b"}, {"1", "2"}}},
        {"UTF-8 with BOM", "\xEF\xBB\xBFnom;t\xC3\xA9l\n", {}, false, ";", {{"nom", "tél"}}},
        {"Windows-1252 without BOM", "nom;t\xE9l\n", {}, false, ";", {{"nom", "tél"}}},
        {"UTF-16 LE with BOM",
         QByteArray("\xFF\xFE"
                    "a\0;\0\xE9\0\n\0",
                    10),
         {},
         false,
         ";",
         {{"a", "é"}}},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BulkSourceOptions options;
        options.delimiter = c.delimiter;
        options.unquote = c.unquote;
        // Each case gets its own file name, so none reads what another wrote.
        BulkSource source(writeFile(dir, QStringLiteral("f%1.csv").arg(i++), c.bytes), options);
        EXPECT_EQ(source.delimiterText(), c.detected);
        EXPECT_EQ(readAll(source), c.rows);
        EXPECT_TRUE(source.sheetName().isEmpty());
    }
}

TEST(BulkSource, RangesHeaderAndMissingFile)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("r.csv"), "h1,h2\nl2\nl3\nl4\n");
    BulkSourceOptions options;
    BulkSource source(path, options);
    EXPECT_EQ(source.headerTexts(), QStringList({"h1", "h2"}));
    EXPECT_EQ(readAll(source, 2, 3), (std::vector<QStringList>{{"l2"}, {"l3"}}));
    EXPECT_EQ(readAll(source).size(), 4u); // a second pass starts again

    options.headerLine = 0;
    BulkSource noHeader(path, options);
    EXPECT_TRUE(noHeader.headerTexts().isEmpty());

    // A missing text file reads as empty without throwing, whereas the constructor below throws
    // for a file that isn't a workbook.
    BulkSource missing(dir.filePath(QStringLiteral("absent.csv")), BulkSourceOptions{});
    EXPECT_TRUE(readAll(missing).empty());

    BulkSourceOptions xls;
    xls.type = BulkFileType::Xls;
    EXPECT_THROW(BulkSource(path, xls), zelmo::readers::SourceReadError);

    // The extension is matched without regard to case, and .ods is treated as text.
    EXPECT_EQ(BulkFileTypeFromName(QStringLiteral("/x/Relevé.XLSX")), BulkFileType::Xls);
    EXPECT_EQ(BulkFileTypeFromName(QStringLiteral("a.ods")), BulkFileType::Csv);
    EXPECT_EQ(ParseBulkDelimiter(QStringLiteral("$09")), QChar(u'\t'));
    EXPECT_EQ(ParseBulkDelimiter(QStringLiteral("|")), QChar(u'|'));
    // A "$" with no code after it is the delimiter itself.
    EXPECT_EQ(ParseBulkDelimiter(QStringLiteral("$")), QChar(u'$'));
}
