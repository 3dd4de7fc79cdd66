#pragma once

#include <QString>

namespace zelmo
{
class TQelExporter;
}

namespace zelmo::ui
{

class GridView;

// Writes the visible columns of `grid`, in view order, and the rows that
// pass its filter, in view order, to a workbook through the table writer.
// Each column's header is its caption and its writer token "c<position>",
// so equal captions stay apart; its type follows the field's (text,
// integer, Boolean, float, date; amounts as floats). A column
// of another type is left out after the message "Unknown field type %d ".
// ".xlsx" is appended unless the name ends with ".xls" or ".xlsx" (case
// ignored). Writer errors (a file that cannot be written) are thrown.
void ExportGridToExcel(const QString &fileName, const GridView &grid);

// The same columns and rows into a writer the caller has set up (the list
// frame's typed export); the caller saves.
void WriteGridToExporter(TQelExporter &writer, const GridView &grid);

} // namespace zelmo::ui
