#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace zelmo
{

// The cells of a workbook, kept compactly in memory row after row and
// written as an xlsx file in one go by `save`. Rows are numbered from 0 and
// must be filled in order; `addSheet` starts the next sheet at row 0.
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

    // Names the sheet being filled (empty: the default name "SheetN").
    void setSheetName(const QString &name);
    // Ends the sheet being filled and starts another one named `name`.
    // Throws std::runtime_error for a name a workbook cannot hold.
    void addSheet(const QString &name);
    int sheetCount() const { return static_cast<int>(m_sheetNames.size()); }

    // Rows of the sheet being filled.
    int rowCount() const { return m_rows; }
    void clear();

    // Writes the workbook to `fileName`, replacing the file only once the
    // whole workbook was written. Throws std::runtime_error on failure.
    void save(const QString &fileName) const;

private:
    enum class Kind : std::uint8_t { RowEnd, Text, Number, Boolean, DateTime, SheetEnd };
    void checkCell(int column) const;
    void putHeader(Kind kind, int column);

    static void checkSheetName(const QString &name);

    std::string m_cells;
    int m_rows = 0;
    std::vector<QString> m_sheetNames{QString()};
};

} // namespace zelmo
