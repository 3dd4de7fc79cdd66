#pragma once

#include "importengine/readers/Workbook.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace zelmo::readers
{

// An OpenDocument spreadsheet. content.xml holds every sheet, so it streams
// through expat once when the file is opened and fills one compact store per
// sheet; a repeated row or cell that holds a value is stored once, blank
// ones are only counted, and all the sheets share one cell budget.
class OdsWorkbook : public Workbook
{
public:
    // Throws WorkbookReadError, naming the file and the sheet being read,
    // when the file is not a readable spreadsheet.
    explicit OdsWorkbook(const QString &path);

    int sheetCount() const override { return static_cast<int>(m_sheets.size()); }
    QString sheetName(int index) const override { return m_names.value(index); }
    const SheetStore &sheet(int index) override;

private:
    QString m_path;
    CellBudget m_budget;
    QStringList m_names;
    std::vector<std::unique_ptr<SheetStore>> m_sheets;
};

} // namespace zelmo::readers
