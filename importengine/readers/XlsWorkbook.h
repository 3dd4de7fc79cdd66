#pragma once

#include "importengine/readers/Workbook.h"

#include <QStringList>

#include <memory>

namespace zelmo::readers
{

// A BIFF workbook (.xls) read through freexl. freexl gives numbers, texts
// and dates (date formats applied), not number formats: a percentage cell
// of an .xls reads as its stored fraction.
class XlsWorkbook : public Workbook
{
public:
    // Throws SourceReadError when freexl cannot open the file.
    explicit XlsWorkbook(const QString &path);
    ~XlsWorkbook() override;

    int sheetCount() const override { return static_cast<int>(m_names.size()); }
    QString sheetName(int index) const override { return m_names.value(index); }
    const SheetStore &sheet(int index) override;

private:
    const void *m_handle = nullptr;
    QStringList m_names;
    int m_loadedIndex = -1;
    std::unique_ptr<SheetStore> m_loaded;
};

} // namespace zelmo::readers
