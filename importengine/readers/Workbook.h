#pragma once

#include "importengine/readers/SheetStore.h"

#include <QString>

#include <memory>
#include <vector>

namespace zelmo::readers
{

// An open workbook: its sheets in workbook order, each read when asked for.
class Workbook
{
public:
    virtual ~Workbook() = default;
    virtual int sheetCount() const = 0;
    virtual QString sheetName(int index) const = 0;
    // The cells of sheet `index`; reading another sheet may release this one.
    // Throws SourceReadError when the sheet cannot be read.
    virtual const SheetStore &sheet(int index) = 0;
};

// A workbook that reads one sheet when it is asked for and keeps only the
// last one read, so that a file of many large sheets costs one sheet of memory.
// The sheets read share one cell budget; a sheet read again is charged once.
class OneSheetAtATimeWorkbook : public Workbook
{
public:
    const SheetStore &sheet(int index) final;

protected:
    // Reads sheet `index` (in range) into a store charging `budget`; throws
    // SourceReadError (TooManyCells past the budget).
    virtual std::unique_ptr<SheetStore> readSheet(int index, CellBudget &budget) = 0;

private:
    int m_loadedIndex = -1;
    std::unique_ptr<SheetStore> m_loaded;
    CellBudget m_budget;
    std::vector<std::size_t> m_charged; // by sheet index
};

// Opens an xlsx/xltx, ods or xls file by what its bytes hold, whatever its
// extension says. Throws SourceReadError with a message fit for the user
// (an HTML page or an XML spreadsheet saved under an .xls name is refused).
std::unique_ptr<Workbook> openWorkbook(const QString &path);

} // namespace zelmo::readers
