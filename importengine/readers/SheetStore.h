#pragma once

#include "importengine/readers/CellValue.h"
#include "importengine/readers/TextSource.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zelmo::readers
{

// Raised when the texts of a workbook pass what a StringPool may hold.
class TooMuchText : public SourceReadError
{
public:
    explicit TooMuchText(std::size_t limit);
    std::size_t limit() const { return m_limit; }

private:
    std::size_t m_limit;
};

// Texts kept as one block of UTF-16 with offsets, so that millions of
// strings cost no allocation each. A text stops at what a spreadsheet
// program holds in one cell, and the pool as a whole has a budget (each
// text counting its characters and its place in the index), so that a small
// compressed file cannot ask for gigabytes of text.
class StringPool
{
public:
    static constexpr qsizetype MaxCellChars = 32767;
    static constexpr std::size_t DefaultLimit = std::size_t(1) << 28;
    explicit StringPool(std::size_t limit = DefaultLimit) : m_limit(limit) {}
    // Throws TooMuchText past the pool's budget.
    std::uint32_t add(QStringView text);
    // The index of an equal text added this way before, or of `text` added
    // now: a sheet's many repeated texts (artists, countries, currencies)
    // are kept once.
    std::uint32_t addUnique(QStringView text);
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_ends.size()); }
    QStringView at(std::uint32_t index) const;
    void clear();

private:
    void growIndex();

    std::size_t m_limit;
    std::size_t m_used = 0;
    std::vector<char16_t> m_chars;
    std::vector<std::uint64_t> m_ends;
    // Open addressing over the texts added with addUnique: index + 1, 0 when free.
    std::vector<std::uint32_t> m_unique;
    std::size_t m_uniqueCount = 0;
};

// The bytes of a cell's text a reader gathers before decoding it: 32 767
// characters of at most four bytes each, so that a text of gigabytes in a
// small compressed file costs no more than a full cell.
constexpr std::size_t MaxCellTextBytes = StringPool::MaxCellChars * 4;

inline void appendCapped(std::string &to, const char *s, std::size_t n)
{
    if (to.size() < MaxCellTextBytes)
        to.append(s, std::min(n, MaxCellTextBytes - to.size()));
}

inline void appendCapped(std::string &to, std::size_t count, char c)
{
    if (to.size() < MaxCellTextBytes)
        to.append(std::min(count, MaxCellTextBytes - to.size()), c);
}

// Raised when a workbook holds more cells than its CellBudget allows.
class TooManyCells : public SourceReadError
{
public:
    explicit TooManyCells(std::size_t total);
};

// The cells a whole workbook may hold over all its sheets, a repeated cell
// counting once per place it fills and an empty row before a filled one
// counting as one place: a guard against small files that claim absurd
// repeat counts or row numbers, and against many large sheets.
class CellBudget
{
public:
    static constexpr std::size_t DefaultCells = 50'000'000;
    explicit CellBudget(std::size_t cells = DefaultCells) : m_left(cells), m_total(cells) {}
    // Throws TooManyCells when fewer than `cells` are left.
    void charge(std::size_t cells)
    {
        if (cells > m_left)
            throw TooManyCells(m_total);
        m_left -= cells;
    }
    // Gives back what a sheet read again had charged.
    void refund(std::size_t cells) { m_left = std::min(m_total, m_left + cells); }
    std::size_t total() const { return m_total; }
    std::size_t left() const { return m_left; }

private:
    std::size_t m_left;
    std::size_t m_total;
};

// The cells of one sheet, filled row by row while its XML streams past and
// kept compact (8 bytes a cell, plus 8 for a number that is not a small
// integer), so that a sheet of a million rows can be read in any order. A
// value repeated over columns or rows is stored once.
class SheetStore
{
public:
    enum Flag : std::uint8_t { Percent = 1, Date = 2, Formula = 4 };
    // Bits 3 to 6 of a cell's flags: the digits its zero-padding format shows (0 to 15).
    static constexpr int PaddedDigitsShift = 3;
    static constexpr std::uint8_t PaddedDigitsMask = 0x78;
    static std::uint8_t paddedDigitsFlags(int digits)
    {
        return static_cast<std::uint8_t>((std::clamp(digits, 0, 15) << PaddedDigitsShift) & PaddedDigitsMask);
    }
    static constexpr int MaxColumns = 16384;
    // Rows are not limited to what a spreadsheet program shows: a generated
    // statement may hold more, and every row the file holds is read, within
    // the cell budget.
    static constexpr int MaxRows = std::numeric_limits<int>::max() - 1;

    // Cells are charged to `budget` (the workbook's), or to a budget of the
    // sheet's own when none is given.
    explicit SheetStore(const StringPool *sharedStrings = nullptr, CellBudget *budget = nullptr)
        : m_shared(sharedStrings), m_budget(budget ? budget : &m_ownBudget)
    {
    }
    SheetStore(const SheetStore &) = delete;
    SheetStore &operator=(const SheetStore &) = delete;

    // Rows come in increasing order (a smaller row number is ignored, since
    // readers then cannot tell which value wins); columns are 0-based.
    // Throws TooManyCells when the rows skipped to reach `row` pass the budget.
    // A cell added with `span` > 1 fills that many columns with one value.
    bool beginRow(int row);
    void addNumber(int column, double value, std::uint8_t flags, int span = 1);
    void addText(int column, QStringView text, std::uint8_t flags = 0, int span = 1);
    void addSharedText(int column, std::uint32_t index, std::uint8_t flags = 0);
    void addBoolean(int column, bool value, std::uint8_t flags = 0, int span = 1);
    void addError(int column, QStringView code, std::uint8_t flags = 0, int span = 1);
    // The row begun last is repeated on the `count` rows that follow it
    // (fewer at the sheet's end), without storing its cells again.
    void repeatRow(int count);
    // Closes the last row; to be called once the sheet is read.
    void finish();

    // What this sheet charged to its budget.
    std::size_t chargedCells() const { return m_charged; }

    // Last row holding any cell, -1 for an empty sheet.
    int lastRow() const { return m_lastRow; }
    // Last row with a value that is not blank text, -1 when none.
    int lastDataRow() const { return m_lastDataRow; }
    // Highest column (0-based) holding a cell, -1 when none.
    int lastColumn() const { return m_lastColumn; }
    // The cell at `row`, `column` (0-based); false (and a blank cell) when there is none.
    bool cell(int row, int column, CellValue &out) const;

    // Cells stored (a repeated value counts once).
    std::size_t cellCount() const { return m_cells.size(); }

private:
    enum class Kind : std::uint8_t { Number, SmallInt, SharedText, Text, Boolean, Error };
    // Set on a cell whose payload indexes m_spans.
    static constexpr std::uint8_t Spanned = 0x80;
    struct Cell {
        std::uint32_t payload;
        std::uint16_t column;
        Kind kind;
        std::uint8_t flags;
    };
    struct Span {
        std::uint32_t payload;
        std::uint16_t lastColumn;
    };
    // Gaps and repeats of up to this many rows take a run per row, so that
    // the rows of an ordinary sheet are found at their own index.
    static constexpr std::size_t DenseRunRows = 16;
    // A run of rows holding the same cells: from firstRow up to the next
    // run's first row (the last run up to m_currentRow). A row of its own, a
    // row repeated, or the empty rows before a row (first == end).
    struct Row {
        int firstRow;
        std::uint32_t first; // its cells are [first, end) of m_cells
        std::uint32_t end;
    };
    void push(int column, Kind kind, std::uint32_t payload, std::uint8_t flags, bool holdsData, int span = 1);
    void closeRow();

    const StringPool *m_shared;
    CellBudget m_ownBudget;
    CellBudget *m_budget;
    std::size_t m_charged = 0;
    std::size_t m_rowCells = 0; // places the current row fills
    bool m_rowHoldsData = false;
    StringPool m_texts;
    std::vector<Cell> m_cells;
    std::vector<Span> m_spans;
    std::vector<double> m_numbers;
    std::vector<Row> m_rows;
    int m_currentRow = -1;
    int m_lastRow = -1;
    int m_lastDataRow = -1;
    int m_lastColumn = -1;
    bool m_rowSorted = true;
    bool m_finished = false;
};

} // namespace zelmo::readers
