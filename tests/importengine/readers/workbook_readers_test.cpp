/*
 * Opens sample workbooks in the xlsx, ods and xls formats and checks that the same cells come out
 * whichever program wrote them. Each test goes from openWorkbook to a sheet, then to cells
 * addressed by row and column from 0, and compares kind, number, text and the percent, date and
 * formula flags. Raw numbers are checked apart from their display, because a percentage is stored
 * as a fraction and a date as a day count. The last tests need no file: they cover the text form
 * of a cell and the reading of number format codes that sets those flags.
 */
#include "importengine/readers/NumberFormat.h"
#include "importengine/readers/TextSource.h"
#include "importengine/readers/Workbook.h"
#include "tests/support/PgTestServer.h"

#include <gtest/gtest.h>

#include <string_view>

using namespace zelmo::readers;
using zelmo::test::fixturePath;

namespace
{

// Day count in the 1900 date system, where 2024-01-01 is 45292 and March 15th comes 74 days later.
constexpr double March15th2024 = 45366.0;

// The result of cell() is ignored: for a cell that does not exist the returned value is Blank, so
// callers can test its kind directly.
CellValue cellAt(const SheetStore &sheet, int row, int column)
{
    CellValue c;
    sheet.cell(row, column, c);
    return c;
}

// The float a field reads from a cell: percentages as shown.
double shownNumber(const CellValue &c)
{
    // A cell shown as 12.5% holds 0.125 with the percent flag, and 0.125 * 100 gives 12.5.
    return c.percent ? c.number * 100 : c.number;
}

} // namespace

// The same sales sheet written by openpyxl, by hand as ods and as xls, and
// converted by LibreOffice.
TEST(WorkbookReaders, TypesFromIndependentWriters)
{
    for (const char *file :
         {"readers/openpyxl_types.xlsx", "readers/handwritten.ods", "readers/handwritten_types.xls",
          "readers/libreoffice_types.ods", "readers/libreoffice_types.xls"}) {
        SCOPED_TRACE(file);
        auto book = openWorkbook(fixturePath(QString::fromUtf8(file)));
        ASSERT_GE(book->sheetCount(), 2);
        EXPECT_EQ(book->sheetName(0), QStringLiteral("Ventes"));
        EXPECT_EQ(book->sheetName(1), QStringLiteral("Notes"));
        const SheetStore &s = book->sheet(0);
        EXPECT_EQ(cellAt(s, 0, 4).text, QStringLiteral("Quantité"));
        const CellValue rate = cellAt(s, 1, 1);
        EXPECT_EQ(rate.kind, CellValue::Kind::Number);
        EXPECT_TRUE(rate.percent);
        EXPECT_DOUBLE_EQ(shownNumber(rate), 12.5);
        const CellValue date = cellAt(s, 1, 2);
        EXPECT_TRUE(date.date);
        EXPECT_DOUBLE_EQ(date.number, March15th2024);
        EXPECT_EQ(date.toText(), QStringLiteral("2024-03-15"));
        // LibreOffice keeps a Boolean as the formula =TRUE() over the number 1.
        const CellValue flag = cellAt(s, 1, 3);
        // The files not made by LibreOffice must give a real Boolean. For the others either kind
        // will do, provided the formula flag is set; the number is 1 in both cases.
        if (std::string_view(file).find("libreoffice") == std::string_view::npos)
            EXPECT_EQ(flag.kind, CellValue::Kind::Boolean);
        else
            EXPECT_TRUE(flag.formula &&
                        (flag.kind == CellValue::Kind::Boolean || flag.kind == CellValue::Kind::Number));
        EXPECT_EQ(flag.number, 1);
        EXPECT_EQ(cellAt(s, 1, 4).number, 42);
        EXPECT_EQ(cellAt(s, 1, 4).toText(), QStringLiteral("42"));
        // cell() takes a reference it can write to, which a plain temporary cannot bind to.
        // Dereferencing the unique_ptr gives one that lives until the end of the statement.
        EXPECT_FALSE(s.cell(1, 40, *std::make_unique<CellValue>())); // no such cell
        EXPECT_EQ(cellAt(s, 1, 40).kind, CellValue::Kind::Blank);
    }
}

TEST(WorkbookReaders, OdsRepeatsAndLastRows)
{
    auto book = openWorkbook(fixturePath(QStringLiteral("readers/handwritten.ods")));
    const SheetStore &s = book->sheet(0);
    EXPECT_EQ(cellAt(s, 1, 0).text, QStringLiteral("Été  indien")); // text:s c="2"
    for (int row : {2, 3})
        for (int col : {2, 3})
            EXPECT_EQ(cellAt(s, row, col).number, 7) << row << "," << col;
    // The repeated 7 fills rows 2 and 3 of columns 2 and 3 and must not spill into column 4.
    EXPECT_EQ(cellAt(s, 2, 4).kind, CellValue::Kind::Blank);
    EXPECT_TRUE(cellAt(s, 1, 4).formula);
    // Row 4 holds only blanks; the million repeated empty rows hold nothing.
    EXPECT_EQ(s.lastRow(), 4);
    // lastRow() counts rows that hold only blank cells, lastDataRow() stops at the last row with a
    // value: here 4 against 3.
    EXPECT_EQ(s.lastDataRow(), 3);
    EXPECT_EQ(s.lastColumn(), 4);
    const CellValue dt = cellAt(book->sheet(1), 0, 0);
    // The fraction is the time of day: 36525 is 1999-12-31 and .5 is noon.
    EXPECT_DOUBLE_EQ(dt.number, 36525.5);
    EXPECT_EQ(dt.toText(), QStringLiteral("1999-12-31 12:00:00"));
}

TEST(WorkbookReaders, LastRowsAndSheetsOfXlsxAndXls)
{
    for (const char *file : {"readers/openpyxl_types.xlsx", "readers/handwritten_types.xls"}) {
        SCOPED_TRACE(file);
        auto book = openWorkbook(fixturePath(QString::fromUtf8(file)));
        ASSERT_EQ(book->sheetCount(), 3);
        EXPECT_EQ(book->sheetName(2), QStringLiteral("Vide"));
        const SheetStore &s = book->sheet(0);
        // Both are indexes from 0, so the last value is in the third row and two further rows hold
        // no data.
        EXPECT_EQ(s.lastRow(), 4);
        EXPECT_EQ(s.lastDataRow(), 2);
        EXPECT_DOUBLE_EQ(cellAt(s, 2, 2).number, 36525.5);
        EXPECT_EQ(cellAt(s, 2, 3).kind, CellValue::Kind::Boolean);
        EXPECT_EQ(cellAt(s, 2, 3).number, 0);
        EXPECT_EQ(cellAt(s, 2, 4).number, -3);
        EXPECT_DOUBLE_EQ(shownNumber(cellAt(s, 2, 1)), 50);
        EXPECT_EQ(cellAt(s, 2, 0).text, QStringLiteral("Second"));
        EXPECT_EQ(cellAt(book->sheet(1), 1, 1).text, QStringLiteral("note"));
        // An empty sheet answers -1, not 0, which would mean one row. A loop up to and including
        // lastRow() then does nothing.
        EXPECT_EQ(book->sheet(2).lastRow(), -1);
        // The valid indexes are 0 to 2. A sheet number past the end is an error, whereas a cell
        // past the end is merely blank.
        EXPECT_THROW(book->sheet(3), SourceReadError);
    }
}

// LibreOffice cuts a large shared-string table into CONTINUE records, some
// texts across the cut, each part saying afresh whether it is 8- or 16-bit.
TEST(WorkbookReaders, XlsSharedStringsAcrossContinueRecords)
{
    auto book = openWorkbook(fixturePath(QStringLiteral("readers/libreoffice_many_strings.xls")));
    const SheetStore &s = book->sheet(0);
    ASSERT_EQ(s.lastRow(), 2999);
    for (int i = 0; i < 3000; ++i) {
        // Every third title has Œ and a long dash, which do not fit in 8 bits; the others are
        // plain ASCII. The table thus mixes both widths. For i = 3 the text is "Titre numéro 0003
        // — Œuvre «3»", for i = 4 "Title number 0004 of the catalogue".
        const QString expected =
            i % 3 == 0 ? QStringLiteral("Titre numéro %1 — Œuvre «%2»").arg(i, 4, 10, QLatin1Char('0')).arg(i)
                       : QStringLiteral("Title number %1 of the catalogue").arg(i, 4, 10, QLatin1Char('0'));
        ASSERT_EQ(cellAt(s, i, 0).text, expected) << i;
        // The number beside each title shows that texts and rows stay in step: row 0 holds 1 and
        // row 2999 holds 3000.
        ASSERT_EQ(cellAt(s, i, 1).number, i + 1) << i;
    }
}

TEST(WorkbookReaders, XlsFormulaResultsAndRkNumbers)
{
    auto book = openWorkbook(fixturePath(QStringLiteral("readers/handwritten_types.xls")));
    const SheetStore &s = book->sheet(1);
    EXPECT_EQ(cellAt(s, 2, 0).text, QStringLiteral("xy")); // string result from its STRING record
    EXPECT_TRUE(cellAt(s, 2, 0).formula);
    // A formula that fails keeps its own kind, with the error code as text, so it cannot pass for
    // a string or a zero.
    EXPECT_EQ(cellAt(s, 2, 1).kind, CellValue::Kind::Error);
    EXPECT_EQ(cellAt(s, 2, 1).text, QStringLiteral("#DIV/0!"));
    EXPECT_DOUBLE_EQ(shownNumber(cellAt(s, 2, 2)), 25);
    EXPECT_DOUBLE_EQ(cellAt(s, 2, 3).number, 1.5);
    // An RK number can hold a value multiplied by 100 with a flag to divide it again, so 12.34 may
    // be kept as 1234.
    EXPECT_DOUBLE_EQ(cellAt(s, 2, 4).number, 12.34);
    EXPECT_EQ(cellAt(s, 3, 0).text, QStringLiteral("Œuvre")); // a 16-bit shared string
}

TEST(WorkbookReaders, XlsxFormulasRichStringsAndErrors)
{
    auto book = openWorkbook(fixturePath(QStringLiteral("readers/xlsxwriter_formulas.xlsx")));
    const SheetStore &s = book->sheet(0);
    EXPECT_DOUBLE_EQ(shownNumber(cellAt(s, 0, 1)), 12.5); // built-in format 10
    const CellValue f = cellAt(s, 0, 2);
    EXPECT_TRUE(f.formula);
    // The formula's result carries the percent flag like a typed number: 0.25 is shown as 25.
    EXPECT_DOUBLE_EQ(shownNumber(f), 25);
    EXPECT_EQ(cellAt(s, 0, 3).text, QStringLiteral("xy"));
    EXPECT_EQ(cellAt(s, 0, 4).kind, CellValue::Kind::Error);
    EXPECT_EQ(cellAt(s, 0, 4).text, QStringLiteral("#DIV/0!"));
    EXPECT_EQ(cellAt(s, 0, 5).kind, CellValue::Kind::Boolean);
    EXPECT_DOUBLE_EQ(cellAt(s, 1, 0).number, March15th2024);
    // A rich string is stored as separately formatted runs, which must come back as one text.
    EXPECT_EQ(cellAt(s, 1, 1).text, QStringLiteral("rich text"));
    EXPECT_EQ(cellAt(s, 1, 2).kind, CellValue::Kind::Boolean);
}

TEST(WorkbookReaders, XlsxInlineStringsAndSkippedRows)
{
    auto book = openWorkbook(fixturePath(QStringLiteral("readers/xlsxwriter_inline.xlsx")));
    EXPECT_EQ(book->sheetName(0), QStringLiteral("Flux"));
    const SheetStore &s = book->sheet(0);
    EXPECT_EQ(cellAt(s, 0, 0).text, QStringLiteral("Été inline"));
    EXPECT_DOUBLE_EQ(cellAt(s, 0, 1).number, 3.5);
    // Row 1 has no value, yet "x" is still found in row 2: a gap must not pull later rows up.
    EXPECT_EQ(cellAt(s, 1, 0).kind, CellValue::Kind::Blank);
    EXPECT_EQ(cellAt(s, 2, 0).text, QStringLiteral("x"));
    EXPECT_EQ(s.lastRow(), 2);
}

TEST(WorkbookReaders, Dates1904GiveTheSameSerials)
{
    for (const char *file :
         {"readers/openpyxl_1904.xlsx", "readers/xlsxwriter_1904.xlsx", "readers/handwritten_1904.xls"}) {
        auto book = openWorkbook(fixturePath(QString::fromUtf8(file)));
        // The 1904 system starts 1462 days later, so such a file counts this day as 43904. The
        // reader adds the difference, and callers see 45366 whatever the file uses.
        EXPECT_DOUBLE_EQ(cellAt(book->sheet(0), 0, 0).number, March15th2024) << file;
    }
}

TEST(WorkbookReaders, RefusesWebPagesAndBrokenFiles)
{
    for (const char *file :
         {"readers/html_saved_as.xls", "readers/spreadsheetml_saved_as.xls", "readers/multiline.csv"})
        EXPECT_THROW(openWorkbook(fixturePath(QString::fromUtf8(file))), SourceReadError) << file;
    // The loop above already requires this file to throw, so only the wording is checked here: the
    // message has to say that the file is HTML.
    try {
        openWorkbook(fixturePath(QStringLiteral("readers/html_saved_as.xls")));
    } catch (const SourceReadError &e) {
        EXPECT_NE(std::string(e.what()).find("HTML"), std::string::npos);
    }
    EXPECT_THROW(openWorkbook(QStringLiteral("/nonexistent.xlsx")), SourceReadError);
}

TEST(CellValue, TextOfEveryKind)
{
    // One cell is reused to the end of the test, so flags set at one step still hold at the next
    // unless they are reset.
    CellValue c;
    EXPECT_EQ(c.toText(), QString());
    c.kind = CellValue::Kind::Number;
    c.number = 0.1;
    EXPECT_EQ(c.toText(), QStringLiteral("0.1"));
    // Whole numbers as their digits, others without an exponent.
    for (const auto &[number, text] : {std::pair{100000.0, "100000"}, std::pair{1000000.0, "1000000"},
                                       std::pair{3760120000000.0, "3760120000000"},
                                       std::pair{1e-7, "0.0000001"}, std::pair{1500.25, "1500.25"}}) {
        // The shortest digits that identify the number are written out in full: 1e-7 becomes
        // 0.0000001.
        c.number = number;
        EXPECT_EQ(c.toText(), QLatin1String(text));
    }
    // A zero-padding format shows the leading zeros of a whole number.
    c.paddedDigits = 13;
    // This number has 12 digits, so a width of 13 adds one zero in front. The 12.5 that follows is
    // not whole and is left unpadded.
    c.number = 602445790123;
    EXPECT_EQ(c.toText(), QStringLiteral("0602445790123"));
    c.number = 12.5;
    EXPECT_EQ(c.toText(), QStringLiteral("12.5"));
    c.paddedDigits = 0;
    c.date = true;
    c.number = 1e300; // a date format over a number no calendar holds
    // Too large for a date, the value falls back to plain digits, a 1 and 300 zeros, instead of
    // failing.
    EXPECT_EQ(c.toText(), QStringLiteral("1") + QString(300, QLatin1Char('0')));
    c.number = 45366.5;
    EXPECT_EQ(c.toText(), QStringLiteral("2024-03-15 12:00:00"));
    // The date flag is still set here, so the kind decides before the flag does.
    c.kind = CellValue::Kind::Boolean;
    c.number = 1;
    EXPECT_EQ(c.toText(), QStringLiteral("TRUE"));
}

TEST(NumberFormats, PercentAndDateCodes)
{
    EXPECT_TRUE(numberFormatCodeKind(QStringLiteral("0.0%")).percent);
    // Inside quotes the percent sign is literal text and does not scale the number.
    EXPECT_FALSE(numberFormatCodeKind(QStringLiteral("0.0\"%\"")).percent);
    EXPECT_TRUE(numberFormatCodeKind(QStringLiteral("dd/mm/yyyy hh:mm")).date);
    EXPECT_TRUE(numberFormatCodeKind(QStringLiteral("[h]:mm")).date);
    // The d of [Red] is part of a colour name, not a day, while [h] above is elapsed time and does
    // count as a date.
    EXPECT_FALSE(numberFormatCodeKind(QStringLiteral("[Red]0.00")).date);
    EXPECT_FALSE(numberFormatCodeKind(QStringLiteral("General")).date);
    // Quoted text is skipped here too, otherwise the d and y of "days" would make this a date.
    EXPECT_FALSE(numberFormatCodeKind(QStringLiteral("0.00\" days\"")).date);
    EXPECT_TRUE(builtinNumberFormatKind(9).percent);
    EXPECT_TRUE(builtinNumberFormatKind(14).date);
    EXPECT_FALSE(builtinNumberFormatKind(2).date);
    EXPECT_EQ(numberFormatCodeKind(QStringLiteral("0000000000000")).paddedDigits, 13);
    // Only the first section, before the semicolon, gives the width: 12 zeros.
    EXPECT_EQ(numberFormatCodeKind(QStringLiteral("000000000000;-0")).paddedDigits, 12);
    // A single 0 pads nothing, and a code with decimals or digit grouping is no padding format
    // either, so these three give 0.
    EXPECT_EQ(numberFormatCodeKind(QStringLiteral("0")).paddedDigits, 0);
    EXPECT_EQ(numberFormatCodeKind(QStringLiteral("0000.00")).paddedDigits, 0);
    EXPECT_EQ(numberFormatCodeKind(QStringLiteral("#,##0")).paddedDigits, 0);
}
