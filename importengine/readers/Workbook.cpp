/*
 * Opens a workbook by what its first bytes say, whatever its name. openWorkbook has sniff classify
 * the file, then openByContent creates the matching reader or throws the reason for refusing it;
 * that reason is rethrown as a WorkbookReadError naming the path. Once open,
 * OneSheetAtATimeWorkbook::sheet holds one sheet in memory, replaces it when another is asked for,
 * and keeps the cell budget in step.
 */
#include "importengine/readers/Workbook.h"

#include "importengine/readers/FreexlWorkbook.h"
#include "importengine/readers/OdsWorkbook.h"
#include "importengine/readers/SourceFile.h"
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
enum class Content { Zip, Biff, Html, XmlSpreadsheet, Empty, Nuls, Unknown };

Content sniff(QFile &file)
{
    const QByteArray head = file.read(4096);
    // Has to come before the count of zeros: in an empty block 0 equals 0 and would pass for Nuls.
    if (head.isEmpty())
        return Content::Empty;
    // A copy cut short by a crash or a full disk often leaves only zeros.
    if (head.count('\0') == head.size())
        return Content::Nuls;
    if (head.startsWith("PK\x03\x04"))
        return Content::Zip;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Content::Biff;
    QByteArray lower = head.toLower();
    if (lower.startsWith("\xEF\xBB\xBF"))
        lower = lower.mid(3);
    lower = lower.trimmed();
    // Tested before HTML because a spreadsheet in this format has Table elements, which the
    // "<table" test would take for a web page.
    if (lower.contains("urn:schemas-microsoft-com:office:spreadsheet"))
        return Content::XmlSpreadsheet;
    if (lower.startsWith("<!doctype html") || lower.startsWith("<html") || lower.contains("<html") ||
        lower.contains("<table"))
        return Content::Html;
    return Content::Unknown;
}

std::unique_ptr<Workbook> openByContent(const QString &path, Content content)
{
    switch (content) {
    case Content::Zip: {
        bool ods = false;
        {
            // The inner block closes the archive before a reader opens the same path. Any Zip that
            // does not look like an ods goes to XlsxWorkbook.
            ZipArchive zip(path);
            ods = zip.contains(QStringLiteral("content.xml")) &&
                  !zip.contains(QStringLiteral("[Content_Types].xml"));
        }
        if (ods)
            return std::make_unique<OdsWorkbook>(path);
        return std::make_unique<XlsxWorkbook>(path);
    }
    case Content::Biff:
        // Only OlderBiffError leads to the second reader; other errors go up to openWorkbook.
        try {
            return std::make_unique<XlsWorkbook>(path);
        } catch (const OlderBiffError &) {
            return std::make_unique<FreexlWorkbook>(path);
        }
    case Content::Html:
        throw SourceReadError(
            "c'est une page web (HTML) enregistrée sous un nom de classeur, pas un classeur");
    case Content::XmlSpreadsheet:
        throw SourceReadError("c'est une feuille de calcul XML (Excel 2003 XML) enregistrée sous un nom de "
                              "classeur, pas un classeur");
    case Content::Empty:
        throw SourceReadError("le fichier est vide");
    case Content::Nuls:
        throw SourceReadError(
            "le fichier ne contient que des octets nuls : il est endommagé (copie interrompue ?)");
    case Content::Unknown:
        break;
    }
    throw SourceReadError("ce n'est pas un classeur (xls, xlsx, xltx ou ods)");
}

} // namespace

// A null `sheet` means the fault concerns the whole file; a sheet whose name is merely empty is
// still mentioned. The texts are filled in by one arg call, so a "%1" within a path is not taken
// for a placeholder.
WorkbookReadError::WorkbookReadError(const QString &path, const QString &sheet, const QString &reason)
    : SourceReadError((sheet.isNull()
                           ? QStringLiteral("Fichier « %1 » : %2").arg(path, reason)
                           : QStringLiteral("Fichier « %1 », feuille « %2 » : %3").arg(path, sheet, reason))
                          .toStdString())
{
}

// The reference holds until another sheet is asked for, since that drops the one in memory.
const SheetStore &OneSheetAtATimeWorkbook::sheet(int index)
{
    if (index == m_loadedIndex && m_loaded)
        return *m_loaded;
    if (index < 0 || index >= sheetCount())
        throw WorkbookReadError(m_path, {}, QStringLiteral("pas de feuille n° %1").arg(index + 1));
    // Dropped before the next is read, so that two sheets are not held together. The index is
    // reset as well, so a failed read leaves nothing marked as loaded.
    m_loaded.reset();
    m_loadedIndex = -1;
    // Must come before the reference below is taken, as resizing may move the elements. Entries
    // already there keep their amounts.
    m_charged.resize(static_cast<size_t>(sheetCount()), 0);
    std::size_t &charged = m_charged[static_cast<size_t>(index)];
    // Gives back what an earlier load of this same sheet was charged. If sheet 0 took 500 cells
    // and sheet 1 took 300, going back to sheet 0 leaves 800 charged and not 1300.
    m_budget.refund(charged);
    // Cleared before the read: if that throws, the next attempt must not refund the same cells
    // again.
    charged = 0;
    try {
        m_loaded = readSheet(index, m_budget);
    } catch (const WorkbookReadError &) {
        // Passed on as it is, since it names the file already. This handler must stand first
        // because a WorkbookReadError is also a SourceReadError.
        throw;
    } catch (const SourceReadError &e) {
        throw WorkbookReadError(m_path, sheetName(index), QString::fromUtf8(e.what()));
    }
    charged = m_loaded->chargedCells();
    m_loadedIndex = index;
    return *m_loaded;
}

std::unique_ptr<Workbook> openWorkbook(const QString &path)
{
    Content content = Content::Unknown;
    {
        // The file is closed at the end of this block, before a reader opens the path itself. An
        // error from openForReading falls outside the try below and leaves with its own message.
        QFile file(path);
        content = sniff(openForReading(file));
    }
    try {
        return openByContent(path, content);
    } catch (const WorkbookReadError &) {
        throw;
    } catch (const SourceReadError &e) {
        throw WorkbookReadError(path, {}, QString::fromUtf8(e.what()));
    }
}

} // namespace zelmo::readers
