#pragma once

#include "importengine/readers/CellValue.h"

#include <QString>

#include <memory>

namespace zelmo::readers
{
class SheetStore;
class Workbook;
} // namespace zelmo::readers

namespace zelmo::salesimports
{

class ColumnSlots;

// The first sheet of a workbook, as the catalogue and titles imports read
// it. Opening throws FileRefused with the reader's message.
class FirstSheet
{
public:
    explicit FirstSheet(const QString &path);
    ~FirstSheet();

    int lastRow() const;
    int lastColumn() const;
    // The first row holding any cell; -1 for an empty sheet.
    int firstUsedRow() const;
    // A blank cell for a column below 0 or a cell that does not exist.
    readers::CellValue cell(int row, int column) const;
    // The cell's text as the sheet shows it (CellValue::toText: a numeric
    // UPC under a zero-padding format keeps its leading zeros); empty for a
    // column below 0.
    QString text(int row, int column) const;
    // A release's track count: the rounded number of a numeric cell, the
    // integer of a text cell, -1 for a blank cell or a column below 0.
    int trackCount(int row, int column) const;

    // Offers the first row's cells to `columns` as their headers; throws
    // FileRefused naming the missing columns (joined by `separator`) unless
    // every required one was found.
    void readHeader(ColumnSlots &columns, const QString &separator) const;

private:
    std::unique_ptr<readers::Workbook> m_workbook;
    const readers::SheetStore *m_sheet = nullptr;
};

} // namespace zelmo::salesimports
