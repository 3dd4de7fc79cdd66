/*
 * Opens a workbook and reads cells of its first sheet by row and column, both counted from 0.
 * m_sheet points into the workbook that m_workbook owns, so it is valid only as long as that
 * workbook lives. Standard exceptions raised while opening leave as FileRefused, and readHeader
 * throws the same type for missing columns.
 */
#include "salesimports/catalogue/SheetAccess.h"

#include "importengine/readers/Workbook.h"
#include "salesimports/catalogue/CatalogueLine.h"
#include "salesimports/catalogue/CatalogueText.h"
#include "salesimports/catalogue/ColumnSlots.h"

#include <cmath>

namespace zelmo::salesimports
{

FirstSheet::FirstSheet(const QString &path)
{
    try {
        m_workbook = readers::openWorkbook(path);
        if (m_workbook->sheetCount() < 1)
            throw FileRefused(QStringLiteral("Le classeur %1 ne contient aucune feuille").arg(path));
        m_sheet = &m_workbook->sheet(0);
    } catch (const FileRefused &) {
        throw;
    } catch (const std::exception &e) {
        throw FileRefused(QString::fromUtf8(e.what()));
    }
}

// Defined here because the header only declares Workbook, and unique_ptr needs the complete type
// to delete it.
FirstSheet::~FirstSheet() = default;

int FirstSheet::lastRow() const
{
    return m_sheet->lastRow();
}

int FirstSheet::lastColumn() const
{
    return m_sheet->lastColumn();
}

int FirstSheet::firstUsedRow() const
{
    readers::CellValue value;
    for (int row = 0; row <= m_sheet->lastRow(); ++row) {
        for (int c = 0; c <= m_sheet->lastColumn(); ++c) {
            if (m_sheet->cell(row, c, value))
                return row;
        }
    }
    return -1;
}

readers::CellValue FirstSheet::cell(int row, int column) const
{
    readers::CellValue value;
    if (column >= 0)
        m_sheet->cell(row, column, value);
    return value;
}

QString FirstSheet::text(int row, int column) const
{
    return column < 0 ? QString() : cell(row, column).toText();
}

int FirstSheet::trackCount(int row, int column) const
{
    const readers::CellValue value = cell(row, column);
    // lround rounds halves away from zero, so a cell holding 11.5 counts as 12 tracks.
    if (value.kind == readers::CellValue::Kind::Number)
        return int(std::lround(value.number));
    return trackCountFromText(value.kind == readers::CellValue::Kind::Text ? value.text : value.toText());
}

void FirstSheet::readHeader(ColumnSlots &columns, const QString &separator) const
{
    // Row 0 alone is taken as the header here, even when firstUsedRow would give a later row.
    for (int c = 0; c <= lastColumn(); ++c)
        columns.offer(text(0, c), c);
    if (!columns.complete())
        throw FileRefused(columns.missingMessage(separator));
}

} // namespace zelmo::salesimports
