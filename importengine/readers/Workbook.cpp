#include "importengine/readers/Workbook.h"

#include "importengine/readers/FreexlWorkbook.h"
#include "importengine/readers/OdsWorkbook.h"
#include "importengine/readers/TextSource.h"
#include "importengine/readers/XlsWorkbook.h"
#include "importengine/readers/XlsxWorkbook.h"
#include "importengine/readers/ZipArchive.h"

#include <QFile>

namespace zelmo::readers
{

namespace
{

// What the first bytes of a file say it is.
enum class Content { Zip, Biff, Html, XmlSpreadsheet, Unknown };

Content sniff(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceReadError(QStringLiteral("%1 : %2").arg(path, file.errorString()).toStdString());
    const QByteArray head = file.read(4096);
    if (head.startsWith("PK\x03\x04"))
        return Content::Zip;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Content::Biff;
    QByteArray lower = head.toLower();
    if (lower.startsWith("\xEF\xBB\xBF"))
        lower = lower.mid(3);
    lower = lower.trimmed();
    if (lower.contains("urn:schemas-microsoft-com:office:spreadsheet"))
        return Content::XmlSpreadsheet;
    if (lower.startsWith("<!doctype html") || lower.startsWith("<html") || lower.contains("<html") ||
        lower.contains("<table"))
        return Content::Html;
    return Content::Unknown;
}

} // namespace

const SheetStore &OneSheetAtATimeWorkbook::sheet(int index)
{
    if (index == m_loadedIndex && m_loaded)
        return *m_loaded;
    if (index < 0 || index >= sheetCount())
        throw SourceReadError(QStringLiteral("No sheet %1").arg(index).toStdString());
    m_loaded.reset();
    m_loadedIndex = -1;
    m_charged.resize(static_cast<size_t>(sheetCount()), 0);
    std::size_t &charged = m_charged[static_cast<size_t>(index)];
    m_budget.refund(charged);
    charged = 0;
    try {
        m_loaded = readSheet(index, m_budget);
    } catch (const TooManyCells &) {
        throw tooManyCellsIn(sheetName(index), m_budget);
    }
    charged = m_loaded->chargedCells();
    m_loadedIndex = index;
    return *m_loaded;
}

std::unique_ptr<Workbook> openWorkbook(const QString &path)
{
    switch (sniff(path)) {
    case Content::Zip: {
        bool ods = false;
        {
            ZipArchive zip(path);
            ods = zip.contains(QStringLiteral("content.xml")) &&
                  !zip.contains(QStringLiteral("[Content_Types].xml"));
        }
        if (ods)
            return std::make_unique<OdsWorkbook>(path);
        return std::make_unique<XlsxWorkbook>(path);
    }
    case Content::Biff:
        try {
            return std::make_unique<XlsWorkbook>(path);
        } catch (const OlderBiffError &) {
            return std::make_unique<FreexlWorkbook>(path);
        }
    case Content::Html:
        throw SourceReadError("The file is a web page (HTML) saved under a workbook name, not a workbook");
    case Content::XmlSpreadsheet:
        throw SourceReadError(
            "The file is an XML spreadsheet (Excel 2003 XML) saved under a workbook name, not a "
            "workbook");
    case Content::Unknown:
        break;
    }
    throw SourceReadError("The file is not a workbook (xls, xlsx, xltx or ods)");
}

} // namespace zelmo::readers
