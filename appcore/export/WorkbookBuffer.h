#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace zelmo
{

// The cells of a one-sheet workbook, kept compactly in memory row after row
// and written as an xlsx file in one go by `save`. Rows are numbered from 0
// and must be filled in order.
class WorkbookBuffer
{
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767;

    // Cells go to the current row; `endRow` moves to the next one. Each throws
    // std::runtime_error when the cell lies outside what a sheet can hold.
    void addText(int column, const QString &text);
    void addNumber(int column, double value);
    void addBoolean(int column, bool value);
    // Days since 1899-12-30, the fraction being the time of day.
    void addDateTime(int column, double days);
    void endRow();

    int rowCount() const { return m_rows; }
    void clear();

    // Writes the workbook to `fileName`, replacing the file only once the
    // whole workbook was written. Throws std::runtime_error on failure.
    void save(const QString &fileName) const;

private:
    enum class Kind : std::uint8_t { RowEnd, Text, Number, Boolean, DateTime };
    void checkCell(int column) const;
    void putHeader(Kind kind, int column);

    std::string m_cells;
    int m_rows = 0;
};

} // namespace zelmo
