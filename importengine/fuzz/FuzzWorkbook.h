#pragma once

// Reads every cell of every sheet of a fuzzed workbook: a damaged file must
// end in a SourceReadError or in cells, never in a crash.

#include "FuzzInputFile.h"

#include "importengine/readers/TextSource.h"
#include "importengine/readers/Workbook.h"

namespace zelmo::fuzz
{

template <class Book> int readWholeWorkbook(const uint8_t *data, size_t size, const char *suffix)
{
    const QString path = writeFuzzInput(data, size, suffix);
    try {
        Book book(path);
        for (int s = 0; s < book.sheetCount() && s < 8; ++s) {
            (void)book.sheetName(s);
            const readers::SheetStore &sheet = book.sheet(s);
            readers::CellValue cell;
            for (int r = 0; r <= sheet.lastRow() && r < 2000; ++r)
                for (int c = 0; c <= sheet.lastColumn() && c < 64; ++c)
                    if (sheet.cell(r, c, cell))
                        (void)cell.toText();
        }
    } catch (const readers::SourceReadError &) {
    }
    return 0;
}

} // namespace zelmo::fuzz
