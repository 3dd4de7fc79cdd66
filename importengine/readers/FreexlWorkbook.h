#pragma once

#include "importengine/readers/Workbook.h"

#include <QStringList>

#include <memory>

namespace zelmo::readers
{

// An older BIFF workbook (Excel 5 to 95) read through freexl. freexl gives
// numbers, texts and dates, not number formats, Booleans or formula results,
// so BIFF8 files (Excel 97 and later) are read by XlsWorkbook instead.
class FreexlWorkbook : public OneSheetAtATimeWorkbook
{
public:
    // Throws SourceReadError when freexl cannot open the file.
    explicit FreexlWorkbook(const QString &path);
    ~FreexlWorkbook() override;

    int sheetCount() const override { return static_cast<int>(m_names.size()); }
    QString sheetName(int index) const override { return m_names.value(index); }

protected:
    std::unique_ptr<SheetStore> readSheet(int index, CellBudget &budget) override;

private:
    const void *m_handle = nullptr;
    QStringList m_names;
};

} // namespace zelmo::readers
