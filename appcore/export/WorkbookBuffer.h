#pragma once

#include "appcore/core/SaveFileOpener.h"

#include <QString>

#include <cstdint>
#include <map>
#include <set>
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
    // The same with a cell look from `style` (0: the default look).
    void addText(int column, const QString &text, int style);
    void addNumber(int column, double value, int style);
    void addBoolean(int column, bool value, int style);
    void addDateTime(int column, double days, int style);
    // A formula (with or without its leading "=") and the value it computes,
    // kept in the file so readers that do not recalculate show it.
    void addFormula(int column, const QString &formula, double cachedValue, int style = 0);
    void endRow();

    // A cell look: a spreadsheet number format (empty: the default) and
    // bold. Returns the id the add... calls take; the same look, the same id.
    int style(const QString &numberFormat, bool bold = false);
    // Every cell of the current row in bold, also those written before.
    void setRowBold();
    // Column widths of the sheet being filled, in characters or in pixels.
    void setColumnWidth(int column, double characters);
    void setColumnWidthPixels(int column, int pixels);
    // Keeps the first row of the sheet being filled in view.
    void freezeFirstRow();

    // Names the sheet being filled (empty: the default name "SheetN").
    void setSheetName(const QString &name);
    // Ends the sheet being filled and starts another one named `name`.
    // Throws std::runtime_error for a name a workbook cannot hold.
    void addSheet(const QString &name);
    int sheetCount() const { return static_cast<int>(m_sheets.size()); }

    // Rows of the sheet being filled.
    int rowCount() const { return m_rows; }
    void clear();

    // Writes the workbook to `fileName`, replacing the file only once the
    // whole workbook was written. Throws std::runtime_error on failure.
    // `open` gives the file the bytes go to.
    void save(const QString &fileName, const SaveFileOpener &open = openSaveFile) const;

private:
    enum class Kind : std::uint8_t { RowEnd, Text, Number, Boolean, DateTime, SheetEnd, Style, Formula };
    struct Look {
        QString numberFormat;
        bool bold = false;
        bool operator<(const Look &o) const
        {
            return numberFormat != o.numberFormat ? numberFormat < o.numberFormat : bold < o.bold;
        }
    };
    // What a sheet has besides its cells.
    struct SheetLayout {
        QString name;
        std::map<int, double> widths;   // characters
        std::map<int, int> pixelWidths; // pixels
        std::set<int> boldRows;
        bool frozenFirstRow = false;
    };
    void checkCell(int column) const;
    void putHeader(Kind kind, int column);
    void putStyle(int style);

    static void checkSheetName(const QString &name);

    std::string m_cells;
    int m_rows = 0;
    std::vector<SheetLayout> m_sheets{SheetLayout{}};
    std::vector<Look> m_looks{Look{}};
};

} // namespace zelmo
