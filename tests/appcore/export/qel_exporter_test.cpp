/*
 * Fills an exporter, saves it, and reads the file back with Python's csv module or openpyxl, so
 * the output is judged by independent readers. A shared sample table goes through both formats:
 * columns are declared first, WriteHeader writes the captions, SetValue fills the current line,
 * and NewLine or SaveFile writes it. The remaining tests look at single steps: number and date
 * texts, quoting, formula-like texts, error messages, replacement of existing files and workbooks
 * with several sheets.
 */
#include "appcore/core/DateTimeValue.h"
#include "appcore/export/QelExporter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo;

namespace
{

// Runs a Python reader on a written file and returns what it printed as JSON.
// Debian's python3 and python3-openpyxl come with scripts/install-deps.sh: a
// missing one fails the test rather than skipping it. The system interpreter
// is preferred to one earlier on the PATH that lacks Debian's modules.
QJsonArray readBackWithPython(const char *script, const QString &file)
{
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    // A reader that did not start, ran beyond 60 seconds, crashed or exited with an error ends
    // here. ADD_FAILURE is used because the ASSERT macros cannot return from a function that gives
    // back a value; the empty array then fails the caller's comparison too.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        ADD_FAILURE() << "python3 reader failed (install python3 and python3-openpyxl): "
                      << python.errorString().toStdString() << "\n"
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// utf-8-sig drops the byte order mark, which would otherwise stick to the first caption.
// newline='' leaves line ends to the csv module, so a line feed inside quotes is read unchanged.
const char *CsvReader = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f, delimiter='\t'))))
)";

// Each cell as [type, value]: n number, s text, b Boolean, d date; None for no cell.
const char *XlsxReader = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        if c.value is None:
            cells.append(None)
        elif c.is_date:
            cells.append(['d', c.value.isoformat()])
        else:
            cells.append([c.data_type, c.value])
    rows.append(cells)
print(json.dumps(rows))
)";

// A file that cannot be opened reads as empty, so the caller's comparison fails with a plain
// difference.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The whole part counts days and the fraction is the time of day, so callers may add 0.75 for
// 18:00.
double day(int y, int m, int d)
{
    return datetime::fromDate(QDate(y, m, d));
}

// The same table for both outputs: every type, nulls, texts that need quoting.
void fillSampleTable(TQelExporter &x)
{
    // The tab inside the caption forces quoting in the header line too, since tab is the default
    // delimiter.
    x.AddString(QStringLiteral("Title"), QStringLiteral("Titre\tcourt"));
    x.AddFloat(QStringLiteral("amount"), QStringLiteral("Montant"));
    x.AddInteger(QStringLiteral("qty"), QStringLiteral("Quantité"));
    x.AddDate(QStringLiteral("day"), QStringLiteral("Date"));
    x.AddBoolean(QStringLiteral("done"), QStringLiteral("Fait"));
    x.WriteHeader();

    x.NewLine(); // harmless before the first row
    x.SetValue(QStringLiteral("TITLE"), QStringLiteral("Été \"live\""));
    x.SetValue(QStringLiteral("amount"), 1234567.891);
    x.SetValue(QStringLiteral("qty"), 12);
    // The column is a date but the value carries 18:00: the delimited file writes the day alone,
    // the workbook keeps the time.
    x.SetValue(QStringLiteral("day"), Variant::fromDateTime(day(2024, 3, 31) + 0.75));
    x.SetValue(QStringLiteral("done"), true);

    x.NewLine();
    // Quantity, day and done are left unset on this line and must come out empty, not repeat the
    // values of the line before.
    x.SetValue(QStringLiteral("title"), QStringLiteral("a\tb\nc"));
    x.SetValue(QStringLiteral("amount"), Variant(*Money::parse("-0.125")));
    x.NewLine();
    x.NewLine(); // no value since the last line: no line
    // A raw line is a row of its own and is not spread over the columns; its comma means nothing
    // when the delimiter is a tab.
    x.WriteRaw(QStringLiteral("-- raw, line --"));
    x.SetValue(QStringLiteral("amount"), 2.0);
    // A Boolean column also accepts the text "false" and writes it as a real Boolean.
    x.SetValue(QStringLiteral("done"), QStringLiteral("false"));
    // SaveFile writes this pending line
}

} // namespace

TEST(QelExporter, CsvIsReadBackByPythonsCsvModule)
{
    QTemporaryDir dir;
    TQelExporter x;
    x.FFileName = dir.filePath(QStringLiteral("out.csv"));
    fillSampleTable(x);
    x.SaveFile();

    const QByteArray bytes = fileBytes(x.FFileName);
    // These three bytes are the UTF-8 byte order mark, which lets a spreadsheet recognise the
    // encoding.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("Montant\tQuantit\xC3\xA9\t"));
    // Header, three lines of values and the raw line make five.
    EXPECT_EQ(bytes.count("\r\n"), 5); // the line feed inside a quoted value is not a line end
    // The last line has an empty title, 2.0 written as 2, two empty columns and the Boolean.
    EXPECT_TRUE(bytes.endsWith("\t2\t\t\tFalse\r\n"));

    const QJsonArray rows = readBackWithPython(CsvReader, x.FFileName);
    // The raw row has one cell because raw text is not padded to the number of columns.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        ["Titre\tcourt", "Montant", "Quantité", "Date", "Fait"],
        ["Été \"live\"", "1234567.891", "12", "2024-03-31", "True"],
        ["a\tb\nc", "-0.125", "", "", ""],
        ["-- raw, line --"],
        ["", "2", "", "", "False"]
    ])")
                                    .array();
    EXPECT_EQ(rows, expected) << QJsonDocument(rows).toJson().toStdString();
}

TEST(QelExporter, XlsxIsReadBackByOpenpyxlWithCellTypes)
{
    QTemporaryDir dir;
    TQelExporter x;
    x.FWantExcel = true;
    x.FFileName = dir.filePath(QStringLiteral("out.xlsx"));
    fillSampleTable(x);
    EXPECT_FALSE(QFile::exists(x.FFileName)); // nothing on disk before SaveFile
    x.SaveFile();

    const QJsonArray rows = readBackWithPython(XlsxReader, x.FFileName);
    // openpyxl returns rows of equal width, so the raw line shows up with four empty cells after
    // its text. Numbers, dates and Booleans keep their own cell types here, unlike in the
    // delimited file.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        [["s", "Titre\tcourt"], ["s", "Montant"], ["s", "Quantité"], ["s", "Date"], ["s", "Fait"]],
        [["s", "Été \"live\""], ["n", 1234567.891], ["n", 12], ["d", "2024-03-31T18:00:00"], ["b", true]],
        [["s", "a\tb\nc"], ["n", -0.125], null, null, null],
        [["s", "-- raw, line --"], null, null, null, null],
        [null, ["n", 2], null, null, ["b", false]]
    ])")
                                    .array();
    EXPECT_EQ(rows, expected) << QJsonDocument(rows).toJson().toStdString();
}

TEST(QelExporter, UnassignedColumnsStayEmpty)
{
    // Values set right after the header, without a first NewLine: the other
    // columns were never assigned and are not invented as 0/""/False/1899-12-30.
    QTemporaryDir dir;
    for (bool excel : {false, true}) {
        TQelExporter x;
        x.FWantExcel = excel;
        x.FFileName = dir.filePath(excel ? QStringLiteral("u.xlsx") : QStringLiteral("u.csv"));
        x.AddString(QStringLiteral("s"), QStringLiteral("S"));
        x.AddFloat(QStringLiteral("f"), QStringLiteral("F"));
        x.AddDate(QStringLiteral("d"), QStringLiteral("D"));
        x.AddBoolean(QStringLiteral("b"), QStringLiteral("B"));
        x.WriteHeader();
        x.SetValue(QStringLiteral("s"), QStringLiteral("x"));
        x.SaveFile();
        const QJsonArray rows = readBackWithPython(excel ? XlsxReader : CsvReader, x.FFileName);
        ASSERT_EQ(rows.size(), 2) << excel;
        // A workbook can leave a cell out, which reads as null; delimited text can only show an
        // empty field.
        const QJsonArray expected = excel ? QJsonDocument::fromJson(R"([["s","x"],null,null,null])").array()
                                          : QJsonDocument::fromJson(R"(["x","","",""])").array();
        EXPECT_EQ(rows[1].toArray(), expected) << excel;
    }
}

TEST(QelExporter, DelimitedTextOfValues)
{
    // Fractions are limited to eight decimals and lose trailing zeros: 0.123456789 gives
    // 0.12345679. A tiny negative number rounds to "0" without a minus sign. A decimal comma in
    // text is accepted, "3,5" giving 3.5. A date is cut to its day, not rounded, so 0.999 of a day
    // still belongs to 2023-12-31.
    struct Case {
        char type;
        Variant value;
        const char *text;
    } cases[] = {
        {'F', 1.5, "1.5"},
        {'F', 2.0, "2"},
        {'F', -0.125, "-0.125"},
        {'F', 0.000000001, "0"},
        {'F', -0.000000001, "0"},
        {'F', 1234567.891, "1234567.891"},
        {'F', 0.123456789, "0.12345679"},
        {'F', Variant(*Money::parse("-12.3400")), "-12.34"},
        {'F', QStringLiteral("3,5"), "3.5"},
        {'I', 42, "42"},
        {'I', -7, "-7"},
        {'B', true, "True"},
        {'B', false, "False"},
        {'D', Variant::fromDateTime(day(2023, 12, 31) + 0.999), "2023-12-31"},
        {'D', Variant::fromDate(0), "1899-12-30"},
        {'S', QStringLiteral("texte"), "texte"},
        {'S', 12, "12"},
        {'S', Variant::null(), ""},
        {'F', Variant::null(), ""},
        {'B', Variant::null(), ""},
    };
    for (const auto &c : cases) {
        // The field is used without an exporter, so the text is seen before quoting and the
        // formula apostrophe are applied.
        TExportField f(QLatin1Char(c.type), QStringLiteral("t"), QStringLiteral("T"));
        f.FValue = c.value;
        EXPECT_EQ(f.Write(), QLatin1String(c.text)) << c.type << " " << c.text;
    }

    // An unknown type letter is accepted at construction and reported only when the field is
    // written.
    TExportField bad(QLatin1Char('X'), QStringLiteral("t"), QStringLiteral("T"));
    bad.FValue = 1;
    try {
        bad.Write();
        ADD_FAILURE() << "no error for type X";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "csvField.Write: unknown type X");
    }
    TExportField notANumber(QLatin1Char('F'), QStringLiteral("t"), QStringLiteral("T"));
    notANumber.FValue = QStringLiteral("abc");
    // Text that is no number is an error; writing it or a zero would hide the bad value.
    EXPECT_THROW(notANumber.Write(), std::invalid_argument);
}

// A title or a statement line such as =HYPERLINK(...) must reach a
// spreadsheet as text: delimited text puts an apostrophe before a text or a
// caption that starts a formula; numbers, dates and workbook cells stay as
// they are.
TEST(QelExporter, TextsThatStartAFormulaAreWrittenAsText)
{
    // The first character decides: equals, plus, minus, at sign, tab or carriage return gets an
    // apostrophe. An equals sign further on, or after a space, does not. Text that already starts
    // with an apostrophe gets no second one, and empty text stays empty.
    struct Case {
        QString text;
        QString written;
    } cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\",\"clic\")"),
         QStringLiteral("'=HYPERLINK(\"http://x\",\"clic\")")},
        {QStringLiteral("+33 1 23"), QStringLiteral("'+33 1 23")},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("\t=1+1"), QStringLiteral("'\t=1+1")},
        {QStringLiteral("\r=1+1"), QStringLiteral("'\r=1+1")},
        {QStringLiteral("Titre = 1"), QStringLiteral("Titre = 1")},
        {QStringLiteral(" =1"), QStringLiteral(" =1")},
        {QStringLiteral("'déjà"), QStringLiteral("'déjà")},
        {QString(), QString()},
    };
    QTemporaryDir dir;
    TQelExporter x;
    x.FDelimiter = QLatin1Char(';');
    x.FFileName = dir.filePath(QStringLiteral("out.csv"));
    x.AddString(QStringLiteral("title"), QStringLiteral("=Titre"));
    x.AddFloat(QStringLiteral("amount"), QStringLiteral("Montant"));
    x.AddInteger(QStringLiteral("qty"), QStringLiteral("Quantité"));
    x.AddDate(QStringLiteral("day"), QStringLiteral("@Date"));
    x.WriteHeader();
    for (const Case &c : cases) {
        x.NewLine();
        x.SetValue(QStringLiteral("title"), c.text);
        // Negative numbers start with a minus as well, but they are numbers and must stay usable
        // in calculations, so they get no apostrophe.
        x.SetValue(QStringLiteral("amount"), -1.5);
        x.SetValue(QStringLiteral("qty"), -3);
        x.SetValue(QStringLiteral("day"), Variant::fromDate(day(2024, 1, 2)));
    }
    // A number set on a text column is no text of a statement: as it is.
    x.NewLine();
    // The kind of the value counts, not that of the column: -7 is a number in a text column and
    // stays bare.
    x.SetValue(QStringLiteral("title"), -7);
    x.SaveFile();

    const char *reader = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f, delimiter=';'))))
)";
    const QJsonArray rows = readBackWithPython(reader, x.FFileName);
    // The two extra rows are the header and the final line with the number.
    ASSERT_EQ(rows.size(), std::size(cases) + 2);
    // A caption (a query's column alias, say) is escaped as a value is.
    EXPECT_EQ(rows[0].toArray(), (QJsonArray{QStringLiteral("'=Titre"), QStringLiteral("Montant"),
                                             QStringLiteral("Quantité"), QStringLiteral("'@Date")}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Row 0 is the header, so case i is found in row i + 1.
        const QJsonArray row = rows[int(i) + 1].toArray();
        ASSERT_EQ(row.size(), 4);
        EXPECT_EQ(row[0].toString(), cases[i].written) << cases[i].text.toStdString();
        EXPECT_EQ(row[1].toString(), QStringLiteral("-1.5"));
        EXPECT_EQ(row[2].toString(), QStringLiteral("-3"));
        EXPECT_EQ(row[3].toString(), QStringLiteral("2024-01-02"));
    }
    EXPECT_EQ(rows.last().toArray()[0].toString(), QStringLiteral("-7"));

    // A workbook cell is typed text already: it keeps the text unchanged.
    TQelExporter w;
    w.FWantExcel = true;
    w.FFileName = dir.filePath(QStringLiteral("out.xlsx"));
    w.AddString(QStringLiteral("title"), QStringLiteral("Titre"));
    w.WriteHeader();
    w.NewLine();
    w.SetValue(QStringLiteral("title"), QStringLiteral("=1+1"));
    w.SaveFile();
    const QJsonArray book = readBackWithPython(XlsxReader, w.FFileName);
    ASSERT_EQ(book.size(), 2);
    // The type "s" shows a text cell; openpyxl would report a formula as "f".
    EXPECT_EQ(book[1].toArray()[0].toArray(), (QJsonArray{QStringLiteral("s"), QStringLiteral("=1+1")}));
}

TEST(QelExporter, QuotingOnlyWhenNeeded)
{
    const QChar tab = QLatin1Char('\t');
    // Spaces at either end are neither trimmed nor a reason for quotes.
    EXPECT_EQ(TQelExporter::QuoteCsvValue(QStringLiteral("  plain  "), tab), QStringLiteral("  plain  "));
    EXPECT_EQ(TQelExporter::QuoteCsvValue(QStringLiteral("a;b"), tab), QStringLiteral("a;b"));
    // The same text needs quotes only when it contains the delimiter in use.
    EXPECT_EQ(TQelExporter::QuoteCsvValue(QStringLiteral("a;b"), QLatin1Char(';')),
              QStringLiteral("\"a;b\""));
    // Inner quotes are doubled, the form the csv reader turns back into single ones.
    EXPECT_EQ(TQelExporter::QuoteCsvValue(QStringLiteral("say \"hi\""), tab),
              QStringLiteral("\"say \"\"hi\"\"\""));
    // A lone carriage return is quoted too, since readers may take it for a line end.
    EXPECT_EQ(TQelExporter::QuoteCsvValue(QStringLiteral("a\rb"), tab), QStringLiteral("\"a\rb\""));
    EXPECT_EQ(TQelExporter::QuoteCsvValue(QString(), tab), QString());
}

TEST(QelExporter, ErrorsAndTheirTexts)
{
    // Returns the error text, or "no error" when nothing was thrown, so a missing exception
    // appears as an ordinary text difference. The text is copied into a string because what() does
    // not outlive the exception.
    auto message = [](auto &&call) -> std::string {
        try {
            call();
        } catch (const std::exception &e) {
            return e.what();
        }
        return "no error";
    };
    TQelExporter empty;
    EXPECT_EQ(message([&] { empty.WriteHeader(); }), "qelCSV.WriteHeader: No fields defined");
    EXPECT_EQ(message([&] { empty.NewLine(); }), "qelCSV.NewLine: No fields defined");
    // ClearFields gives the same text as NewLine.
    EXPECT_EQ(message([&] { empty.ClearFields(); }), "qelCSV.NewLine: No fields defined");
    EXPECT_EQ(message([&] { empty.SetValue(QStringLiteral("a"), 1); }), "qelCSV: No fields defined");
    EXPECT_EQ(message([&] { empty.GetValue(QStringLiteral("a")); }), "qelCSV: No fields defined");
    // The exporter has neither a file name nor columns; the file name is what gets reported.
    EXPECT_EQ(message([&] { empty.SaveFile(); }), "qelCSV.SaveFile: No file name set");
    EXPECT_THROW(empty.WriteHeader(), std::logic_error);

    TQelExporter x;
    x.AddString(QStringLiteral("Name"), QStringLiteral("Nom"));
    // The name appears in lower case, the form in which names are compared.
    EXPECT_EQ(message([&] { x.SetValue(QStringLiteral("Prénom"), 1); }),
              "qelCSV.SetValue: unknown field prénom");
    EXPECT_EQ(message([&] { x.GetValue(QStringLiteral("XY")); }), "qelCSV.GetValue: unknown field xy");

    TQelExporter wrongType;
    wrongType.AddInteger(QStringLiteral("n"), QStringLiteral("N"));
    wrongType.FWantExcel = true;
    // SetValue accepts the text for an integer column; the conversion fails only when NewLine
    // writes the line. Callers must therefore expect value errors from NewLine as well.
    wrongType.SetValue(QStringLiteral("n"), QStringLiteral("douze"));
    EXPECT_THROW(wrongType.NewLine(), std::invalid_argument);
}

TEST(QelExporter, RepeatedTokensFillTheFirstColumnAndClearFieldsWritesFirst)
{
    QTemporaryDir dir;
    TQelExporter x;
    x.FFileName = dir.filePath(QStringLiteral("dup.csv"));
    x.AddString(QStringLiteral("Artiste"), QStringLiteral("Artiste"));
    x.AddString(QStringLiteral("artiste"), QStringLiteral("artiste"));
    x.WriteHeader();
    x.NewLine();
    // Both columns answer to the same token once case is ignored. The first takes the value and is
    // the one read back, while the second stays null.
    x.SetValue(QStringLiteral("ARTISTE"), QStringLiteral("Nina"));
    EXPECT_EQ(x.GetValue(QStringLiteral("artiste")), Variant(QStringLiteral("Nina")));
    EXPECT_TRUE(x.fields()[1]->FValue.isNull());
    x.ClearFields(); // writes the pending line
    EXPECT_TRUE(x.fields().empty());
    // New columns after ClearFields go to the same file. Without another WriteHeader no caption
    // line is written for them, so the 3 follows directly.
    x.AddInteger(QStringLiteral("n"), QStringLiteral("N"));
    x.NewLine();
    x.SetValue(QStringLiteral("n"), 3);
    x.SaveFile();
    // The tab after Nina belongs to the second, empty column.
    EXPECT_EQ(fileBytes(x.FFileName), QByteArray("\xEF\xBB\xBF"
                                                 "Artiste\tartiste\r\nNina\t\r\n3\r\n"));
}

TEST(QelExporter, AnsiOutputAndFileReplacement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ansi.csv"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is longer than the new, so writing over it without truncating would
        // leave its end behind.
        old.write("an older and much longer file that must not leave a tail behind\r\n");
    }
    TQelExporter x;
    x.FFileName = path;
    x.FCsvUTF8 = false;
    x.FDelimiter = QLatin1Char(';');
    x.AddString(QStringLiteral("t"), QStringLiteral("Intitulé"));
    x.WriteHeader();
    x.NewLine();
    // These characters tell Windows-1252 from Latin-1: the ligature is byte 8C and the euro sign
    // byte 80, and Latin-1 has neither. The semicolon is the delimiter here, hence the quotes.
    x.SetValue(QStringLiteral("t"), QString::fromUtf16(u"Œuvre; 5 €"));
    x.SaveFile();
    // No byte order mark comes first, as it would mark the file as UTF-8.
    EXPECT_EQ(fileBytes(path), QByteArray("Intitul\xE9\r\n\"\x8Cuvre; 5 \x80\"\r\n"));
}

TEST(QelExporter, AFailedSaveLeavesTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    for (bool excel : {false, true}) {
        TQelExporter x;
        x.FWantExcel = excel;
        // The parent folder does not exist, and the save must report that by throwing, in either
        // format.
        x.FFileName = dir.filePath(QStringLiteral("missing-folder/out.x"));
        x.AddString(QStringLiteral("t"), QStringLiteral("T"));
        x.WriteHeader();
        EXPECT_THROW(x.SaveFile(), std::runtime_error) << excel;
    }

    // a workbook saved over an existing one replaces it whole
    const QString path = dir.filePath(QStringLiteral("twice.xlsx"));
    // The caption is the only content, so it tells which save the file came from.
    for (const char *title : {"first", "second"}) {
        TQelExporter x;
        x.FWantExcel = true;
        x.FFileName = path;
        x.AddString(QStringLiteral("t"), QLatin1String(title));
        x.WriteHeader();
        x.SaveFile();
    }
    const QJsonArray rows = readBackWithPython(XlsxReader, path);
    EXPECT_EQ(rows, QJsonDocument::fromJson(R"([[["s","second"]]])").array());
    // Hidden files are listed too, in case a temporary file has a name starting with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("twice.xlsx")}); // no temporary file left
}

TEST(QelExporter, TooLongTextForAWorkbookCellIsAClearError)
{
    TQelExporter x;
    x.FWantExcel = true;
    x.AddString(QStringLiteral("t"), QStringLiteral("T"));
    x.AddString(QStringLiteral("u"), QStringLiteral("U"));
    x.WriteHeader();
    x.NewLine();
    x.SetValue(QStringLiteral("u"), QString(40000, QLatin1Char('x')));
    try {
        // 40000 characters exceed the limit of 32767. The text is accepted by SetValue and refused
        // when the line is written. B2 is the second column below the header row.
        x.NewLine();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Cell B2: a workbook cell holds at most 32767 characters");
    }
}

TEST(QelExporter, AWorkbookTakesNamedSheetsEachWithItsOwnColumns)
{
    // Returns each sheet's title with its cell values, since the other workbook reader looks at
    // the first sheet only.
    const char *sheetsReader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([[ws.title, [[c.value for c in row] for row in ws.iter_rows()]] for ws in wb.worksheets]))
)";
    QTemporaryDir dir;
    TQelExporter x;
    x.FWantExcel = true;
    x.FFileName = dir.filePath(QStringLiteral("sheets.xlsx"));
    x.SetSheetName(QStringLiteral("Supports"));
    x.AddString(QStringLiteral("nom"), QStringLiteral("Nom"));
    x.WriteHeader();
    x.NewLine();
    x.SetValue(QStringLiteral("nom"), QStringLiteral("Premier"));
    // Writes the pending "Premier" line and drops the columns before the next sheet starts, so
    // each sheet has its own set.
    x.ClearFields();
    x.AddSheet(QStringLiteral("Titres"));
    // Line counting starts again on a new sheet.
    EXPECT_EQ(x.ExcelLineNumber(), 0);
    x.AddInteger(QStringLiteral("id"), QStringLiteral("N°"));
    x.AddString(QStringLiteral("isrc"), QStringLiteral("ISRC"));
    x.WriteHeader();
    x.NewLine();
    x.SetValue(QStringLiteral("id"), 7);
    x.SetValue(QStringLiteral("isrc"), QStringLiteral("FRXXX2500001"));
    // A refused name leaves the current sheet and its pending line as they were: the line with 7
    // is still written by SaveFile.
    EXPECT_THROW(x.AddSheet(QStringLiteral("titres")),
                 std::runtime_error); // sheet names must differ in more than case
    EXPECT_THROW(x.AddSheet(QStringLiteral("a/b")), std::runtime_error);
    x.SaveFile();

    const QJsonArray sheets = readBackWithPython(sheetsReader, x.FFileName);
    EXPECT_EQ(
        QJsonDocument(sheets).toJson(QJsonDocument::Compact),
        QByteArray(R"([["Supports",[["Nom"],["Premier"]]],["Titres",[["N°","ISRC"],[7,"FRXXX2500001"]]]])"));

    TQelExporter text;
    // Asking for a sheet in delimited output is misuse of the class, hence logic_error, where a
    // bad sheet name gives runtime_error.
    EXPECT_THROW(text.AddSheet(QStringLiteral("Titres")), std::logic_error);
}
