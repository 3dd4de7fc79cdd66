#pragma once

#include "importengine/readers/TextSource.h"
#include "importengine/readers/Workbook.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace zelmo::readers
{

// A workbook older than BIFF8 (Excel 5/95), which XlsWorkbook leaves to freexl.
class OlderBiffError : public SourceReadError
{
public:
    using SourceReadError::SourceReadError;
};

// A BIFF8 workbook (.xls of Excel 97 and later), read by our own code since
// freexl gives neither number formats, Booleans nor formula results: the
// compound file's Workbook stream, its shared strings (across CONTINUE
// records), formats and XFs (percentages, dates, the 1904 flag), and the
// cells of each sheet (NUMBER, RK, MULRK, LABELSST, LABEL, BOOLERR, FORMULA
// with its cached value and STRING).
class XlsWorkbook : public OneSheetAtATimeWorkbook
{
public:
    // Throws OlderBiffError for BIFF5 and older, SourceReadError otherwise.
    explicit XlsWorkbook(const QString &path);

    int sheetCount() const override { return static_cast<int>(m_sheets.size()); }
    QString sheetName(int index) const override
    {
        return index >= 0 && index < sheetCount() ? m_sheets[static_cast<size_t>(index)].name : QString();
    }

protected:
    std::unique_ptr<SheetStore> readSheet(int index, CellBudget &budget) override;

private:
    struct SheetEntry {
        QString name;
        quint32 offset;
    };
    void readGlobals();

    QByteArray m_stream;
    std::vector<SheetEntry> m_sheets;
    StringPool m_sst;
    std::vector<std::uint8_t> m_xfFlags;
    bool m_date1904 = false;
};

} // namespace zelmo::readers
