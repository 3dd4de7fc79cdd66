// Small workbooks built to exhaust memory: repeated values are stored once,
// and a whole workbook has one cell budget.
#include "importengine/readers/TextSource.h"
#include "importengine/readers/Workbook.h"
#include "tests/support/PgTestServer.h"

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
        const bool ok = book->sheet(0).cell(1, 1, title) && title.text.size() == 32767 * 4 &&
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
        EXPECT_STREQ(e.what(), "The sheet \"Feuille6\" takes the workbook past 50000000 cells");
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
