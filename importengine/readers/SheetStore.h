#pragma once

#include "importengine/readers/CellValue.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace zelmo::readers
{

// Texts kept as one block of UTF-16 with offsets, so that millions of
// strings cost no allocation each.
class StringPool
{
public:
    std::uint32_t add(QStringView text);
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_ends.size()); }
    QStringView at(std::uint32_t index) const;
    void clear();

private:
    std::vector<char16_t> m_chars;
    std::vector<std::uint64_t> m_ends;
};

// The cells of one sheet, filled row by row while its XML streams past and
// kept compact (8 bytes a cell, plus 8 for a number that is not a small
// integer), so that a sheet of a million rows can be read in any order.
class SheetStore
{
public:
    enum Flag : std::uint8_t { Percent = 1, Date = 2, Formula = 4 };
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxRows = 1048576;
    // A guard against files that claim absurd repeat counts.
    static constexpr std::size_t MaxCells = 50'000'000;

    explicit SheetStore(const StringPool *sharedStrings = nullptr) : m_shared(sharedStrings) {}

    // Rows come in increasing order (a smaller row number is ignored, since
    // readers then cannot tell which value wins); columns are 0-based.
    bool beginRow(int row);
    void addNumber(int column, double value, std::uint8_t flags);
    void addText(int column, QStringView text, std::uint8_t flags = 0);
    void addSharedText(int column, std::uint32_t index, std::uint8_t flags = 0);
    void addBoolean(int column, bool value, std::uint8_t flags = 0);
    void addError(int column, QStringView code, std::uint8_t flags = 0);
    // Closes the last row; to be called once the sheet is read.
    void finish();

    // Last row holding any cell, -1 for an empty sheet.
    int lastRow() const { return m_lastRow; }
    // Last row with a value that is not blank text, -1 when none.
    int lastDataRow() const { return m_lastDataRow; }
    // Highest column (0-based) holding a cell, -1 when none.
    int lastColumn() const { return m_lastColumn; }
    // The cell at `row`, `column` (0-based); false (and a blank cell) when there is none.
    bool cell(int row, int column, CellValue &out) const;

    std::size_t cellCount() const { return m_cells.size(); }

private:
    enum class Kind : std::uint8_t { Number, SmallInt, SharedText, Text, Boolean, Error };
    struct Cell {
        std::uint32_t payload;
        std::uint16_t column;
        Kind kind;
        std::uint8_t flags;
    };
    void push(int column, Kind kind, std::uint32_t payload, std::uint8_t flags, bool holdsData);
    void closeRow();

    const StringPool *m_shared;
    StringPool m_texts;
    std::vector<Cell> m_cells;
    std::vector<double> m_numbers;
    std::vector<std::uint32_t> m_rowStart; // first cell of each row number; one past the last row at the end
    int m_currentRow = -1;
    int m_lastRow = -1;
    int m_lastDataRow = -1;
    int m_lastColumn = -1;
    bool m_rowSorted = true;
    bool m_finished = false;
};

} // namespace zelmo::readers
