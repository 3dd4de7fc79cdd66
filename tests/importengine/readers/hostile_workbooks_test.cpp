// Small workbooks built to exhaust memory: repeated values are stored once,
// and a whole workbook has one cell budget.
#include "importengine/readers/TextSource.h"
#include "importengine/readers/Workbook.h"
#include "tests/importengine/readers/ReaderTestFiles.h"
#include "tests/support/PgTestServer.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

using namespace zelmo::readers;
using zelmo::test::fixturePath;

namespace
{

// Runs `body` in a child process that may map at most `extra` bytes more
// than the test process already maps; its exit code, or 128 + the signal
// that ended it.
int exitCodeWithAddressSpaceLimit(std::size_t extra, const std::function<int()> &body)
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const pid_t pid = fork();
    if (pid == 0) {
        const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool sameText(const SheetStore &s, int row, int column, const QString &text)
{
    CellValue c;
    return s.cell(row, column, c) && c.kind == CellValue::Kind::Text && c.text == text;
}

} // namespace

TEST(HostileWorkbooks, ARepeatedTextFillsThirtyTwoMillionPlacesInLittleMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
    const QString path = fixturePath(QStringLiteral("readers/hostile/repeated_text.ods"));
    const int code = exitCodeWithAddressSpaceLimit(std::size_t(1) << 30, [&] {
        auto book = openWorkbook(path);
        const SheetStore &s = book->sheet(0);
        CellValue units;
        const QString x200(200, QLatin1Char('x'));
        const bool ok = sameText(s, 0, 0, QStringLiteral("UPC")) &&
                        sameText(s, 1, 0, QStringLiteral("3700000000011")) && s.cell(1, 1, units) &&
                        units.number == 4 && sameText(s, 2, 0, x200) && sameText(s, 2001, 15999, x200) &&
                        !s.cell(2002, 0, units) && !s.cell(2, 16000, units) && s.lastRow() == 2001 &&
                        s.lastColumn() == 15999 && s.cellCount() < 10;
        return ok ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

// 400 000 <text:s text:c="1000"/> in one cell: the text stops where a
// spreadsheet program's cell would.
TEST(HostileWorkbooks, ACellsTextStopsAtWhatACellHolds)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
    const QString path = fixturePath(QStringLiteral("readers/hostile/spaces.ods"));
    const int code = exitCodeWithAddressSpaceLimit(std::size_t(1) << 30, [&] {
        auto book = openWorkbook(path);
        CellValue title;
        const bool ok = book->sheet(0).cell(1, 1, title) && title.text.size() == 32767 &&
                        title.text.count(QLatin1Char(' ')) == title.text.size() &&
                        sameText(book->sheet(0), 1, 0, QStringLiteral("3700000000011"));
        return ok ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
}

TEST(HostileWorkbooks, TheCellBudgetCoversEverySheetAndNamesTheOneThatPassesIt)
{
    try {
        openWorkbook(fixturePath(QStringLiteral("readers/hostile/many_sheets.ods")));
        FAIL() << "ten sheets of ten million cells were read";
    } catch (const SourceReadError &e) {
        EXPECT_EQ(
            QString::fromUtf8(e.what()),
            QStringLiteral("Fichier « %1 », feuille « Feuille6 » : le classeur dépasse 50000000 cellules "
                           "(lignes vides comprises)")
                .arg(fixturePath(QStringLiteral("readers/hostile/many_sheets.ods"))));
    }
    // Sheets read one at a time share the budget too; a store of its own
    // stops at its own.
    CellBudget budget(10);
    SheetStore a(nullptr, &budget);
    a.beginRow(0);
    a.addNumber(0, 1.5, 0, 6);
    SheetStore b(nullptr, &budget);
    b.beginRow(0);
    b.addText(0, u"ab", 0, 4);
    b.beginRow(1);
    EXPECT_THROW(b.addBoolean(0, true), TooManyCells);
    budget.refund(a.chargedCells());
    b.addBoolean(0, true, 0, 5);
    EXPECT_THROW(b.repeatRow(1), TooManyCells);
}

namespace
{

QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const SourceReadError &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no error)");
}

} // namespace

// A generated statement may hold more rows than a spreadsheet program shows:
// every one is read, and a sheet that cannot be read whole says which.
TEST(HostileWorkbooks, AnXlsxSheetOfFiveMillionRowsIsReadWhole)
{
    QTemporaryDir dir;
    const QByteArray rows =
        QByteArray("<row><c><v>7</v></c></row>").repeated(4'999'999) +
        "<row r=\"5000000\"><c r=\"B5000000\" t=\"inlineStr\"><is><t>fin</t></is></c></row>";
    const QString path =
        zelmo::test::writeTestXlsx(dir, QStringLiteral("five_million.xlsx"), QStringLiteral("Ventes"), rows);
    auto book = openWorkbook(path);
    const SheetStore &s = book->sheet(0);
    CellValue v;
    EXPECT_EQ(s.lastRow(), 4'999'999);
    EXPECT_TRUE(s.cell(1'048'576, 0, v) && v.number == 7);
    EXPECT_TRUE(s.cell(4'999'998, 0, v) && v.number == 7);
    EXPECT_TRUE(sameText(s, 4'999'999, 1, QStringLiteral("fin")));

    // Empty rows before a filled one and a row repeated many times cost
    // places in the budget, not memory.
    const QString gap =
        zelmo::test::writeTestXlsx(dir, QStringLiteral("gap.xlsx"), QStringLiteral("Ventes"),
                                   "<row><c><v>1</v></c></row><row r=\"40000000\"><c><v>2</v></c></row>");
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(exitCodeWithAddressSpaceLimit(std::size_t(256) << 20,
                                            [&] {
                                                auto gapBook = openWorkbook(gap);
                                                const SheetStore &g = gapBook->sheet(0);
                                                CellValue c;
                                                const bool ok = g.lastRow() == 39'999'999 &&
                                                                g.cell(39'999'999, 0, c) && c.number == 2 &&
                                                                !g.cell(20'000'000, 0, c) &&
                                                                g.cell(0, 0, c) && c.number == 1;
                                                SheetStore repeated;
                                                repeated.beginRow(0);
                                                repeated.addText(0, u"x");
                                                repeated.repeatRow(40'000'000);
                                                repeated.finish();
                                                return ok && repeated.lastRow() == 40'000'000 &&
                                                               sameText(repeated, 40'000'000, 0,
                                                                        QStringLiteral("x"))
                                                           ? 0
                                                           : 1;
                                            }),
              0);
#endif

    // A row numbered past what the cell budget allows is refused, not dropped.
    const QString far =
        zelmo::test::writeTestXlsx(dir, QStringLiteral("far.xlsx"), QStringLiteral("Ventes"),
                                   "<row><c><v>1</v></c></row><row r=\"60000000\"><c><v>2</v></c></row>");
    auto farBook = openWorkbook(far);
    EXPECT_EQ(
        messageOf([&] { farBook->sheet(0); }),
        QStringLiteral("Fichier « %1 », feuille « Ventes » : le classeur dépasse 50000000 cellules (lignes "
                       "vides comprises)")
            .arg(far));
}

// A small file whose shared strings inflate to hundreds of megabytes: each
// text stops at what a cell holds, and the table as a whole has a budget.
TEST(HostileWorkbooks, SharedStringsHaveABudget)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
    QTemporaryDir dir;
    const QByteArray oneCell = "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>";
    const QString bomb = zelmo::test::writeTestXlsx(
        dir, QStringLiteral("bomb.xlsx"), QStringLiteral("Ventes"), oneCell,
        "<sst><si><t>" + QByteArray(200'000'000, 'x') + "</t></si><si><t>3700000000011</t></si></sst>");
    EXPECT_LT(QFileInfo(bomb).size(), 2'000'000);
    const int code = exitCodeWithAddressSpaceLimit(std::size_t(1) << 30, [&] {
        auto book = openWorkbook(bomb);
        CellValue v;
        const bool ok = book->sheet(0).cell(0, 0, v) && v.text == QString(32767, QLatin1Char('x')) &&
                        sameText(book->sheet(0), 0, 1, QStringLiteral("3700000000011"));
        return ok ? 0 : 1;
    });
    EXPECT_EQ(code, 0);

    // 8 192 full cells pass the table's budget of 2^28 characters.
    const QString many = zelmo::test::writeTestXlsx(
        dir, QStringLiteral("many.xlsx"), QStringLiteral("Ventes"), oneCell,
        "<sst>" + ("<si><t>" + QByteArray(32767, 'y') + "</t></si>").repeated(8192) + "</sst>");
    EXPECT_EQ(messageOf([&] { openWorkbook(many); }),
              QStringLiteral("Fichier « %1 » : la table des textes partagés (xl/sharedStrings.xml) dépasse "
                             "268435456 caractères")
                  .arg(many));
}

TEST(HostileWorkbooks, AStringPoolCutsACellsTextAndKeepsItsBudget)
{
    StringPool pool;
    const QString longText = QString(32766, QLatin1Char('a')) + QString::fromUtf8("😀") + QStringLiteral("bc");
    EXPECT_EQ(pool.at(pool.add(longText)).size(), 32766); // the pair of surrogates is not split
    EXPECT_EQ(pool.at(pool.add(QString(40000, QLatin1Char('z')))).size(), 32767);
    StringPool small(20);
    small.add(u"0123456789"); // 10 characters and 4 for its place
    EXPECT_THROW(small.add(u"abc"), TooMuchText);
    EXPECT_EQ(small.size(), 1u);
}

TEST(HostileWorkbooks, AnXlsSharedStringStopsAtWhatACellHolds)
{
    auto book = openWorkbook(fixturePath(QStringLiteral("readers/hostile/long_text.xls")));
    EXPECT_TRUE(sameText(book->sheet(0), 0, 0, QString(32767, QLatin1Char('x'))));
    EXPECT_TRUE(sameText(book->sheet(0), 0, 1, QStringLiteral("3700000000011")));
}

// Blank lines and repeats, short and long, between rows: each row reads its
// own cell, or none.
TEST(HostileWorkbooks, RowsAreFoundAcrossGapsAndRepeats)
{
    SheetStore s;
    const auto put = [&](int row, const char16_t *text) {
        s.beginRow(row);
        s.addText(0, text);
    };
    put(0, u"a");
    put(3, u"b");
    s.repeatRow(5);
    put(100, u"c");
    s.repeatRow(1000);
    put(1102, u"d");
    s.finish();
    for (int row = 0; row <= 1105; ++row) {
        const char16_t *expected = row == 0                    ? u"a"
                                   : row >= 3 && row <= 8      ? u"b"
                                   : row >= 100 && row <= 1100 ? u"c"
                                   : row == 1102               ? u"d"
                                                               : nullptr;
        CellValue v;
        const bool found = s.cell(row, 0, v);
        EXPECT_EQ(found, expected != nullptr) << row;
        if (expected) {
            EXPECT_EQ(v.text, QString::fromUtf16(expected)) << row;
        }
    }
    EXPECT_EQ(s.lastRow(), 1102);
    EXPECT_EQ(s.chargedCells(), 1103u); // one place for each row up to 1102
}
