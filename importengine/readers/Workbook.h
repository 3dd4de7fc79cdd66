#pragma once

#include "importengine/readers/SheetStore.h"

#include <QString>

#include <memory>
#include <vector>

namespace zelmo::readers
{

// A reader's error whose message names the file, and the sheet where there
// is one ("Fichier « … », feuille « … » : why").
class WorkbookReadError : public SourceReadError
{
public:
    WorkbookReadError(const QString &path, const QString &sheet, const QString &reason);
};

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
// What stops a sheet's reading is raised as a WorkbookReadError naming the
// file and the sheet.
class OneSheetAtATimeWorkbook : public Workbook
{
public:
    const SheetStore &sheet(int index) final;

protected:
    explicit OneSheetAtATimeWorkbook(QString path) : m_path(std::move(path)) {}

    // Reads sheet `index` (in range) into a store charging `budget`; throws
    // SourceReadError (TooManyCells past the budget).
    virtual std::unique_ptr<SheetStore> readSheet(int index, CellBudget &budget) = 0;

private:
    QString m_path;
    int m_loadedIndex = -1;
    std::unique_ptr<SheetStore> m_loaded;
    CellBudget m_budget;
    std::vector<std::size_t> m_charged; // by sheet index
};

// Opens an xlsx/xltx, ods or xls file by what its bytes hold, whatever its
// extension says. Throws SourceReadError with a message fit for the user
// that names the file (a WorkbookReadError once the file is open; an HTML
// page or an XML spreadsheet saved under an .xls name, a pipe or a device
// are refused).
std::unique_ptr<Workbook> openWorkbook(const QString &path);

} // namespace zelmo::readers
