#pragma once

#include "importengine/readers/Workbook.h"
#include "importengine/readers/ZipArchive.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace zelmo::readers
{

// An xlsx or xltx workbook. The small parts (workbook, relations, styles)
// are read whole; shared strings and sheets stream through expat, so a sheet
// never exists as an XML tree in memory.
class XlsxWorkbook : public OneSheetAtATimeWorkbook
{
public:
    // Throws SourceReadError when the file is not a readable workbook.
    explicit XlsxWorkbook(const QString &path);

    // The XML of its sheets a workbook may hold once inflated, every sheet
    // read counting: twice what fifty million cells take.
    static constexpr std::uint64_t MaxSheetXmlBytes = std::uint64_t(4) << 30;

    int sheetCount() const override { return static_cast<int>(m_sheetNames.size()); }
    QString sheetName(int index) const override { return m_sheetNames.value(index); }

    bool uses1904Dates() const { return m_date1904; }

protected:
    std::unique_ptr<SheetStore> readSheet(int index, CellBudget &budget) override;

private:
    void readWorkbook();
    void readStyles();
    void readSharedStrings();

    ZipArchive m_zip;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    bool m_date1904 = false;
    std::vector<std::uint8_t> m_styleFlags; // SheetStore flags per cell style index
    StringPool m_sharedStrings;
    std::uint64_t m_xmlBytesLeft = MaxSheetXmlBytes;
};

} // namespace zelmo::readers
