/*
 * Opens an Excel workbook through freexl and copies one sheet at a time into a SheetStore. The
 * constructor opens the handle and collects the sheet names; readSheet() selects a sheet on that
 * same handle, then walks its cells row by row and stores them as numbers, texts or numbers marked
 * as dates. The selection is state inside the handle, so it must come before the dimensions and
 * cells are asked for.
 */
#include "importengine/readers/FreexlWorkbook.h"

#include "importengine/readers/TextSource.h"

#include "appcore/core/DateTimeValue.h"

#include <QDateTime>
#include <QFile>

#include <freexl.h>

namespace zelmo::readers
{

namespace
{

std::string freexlError(int code)
{
    return "la bibliothèque freexl ne peut pas lire ce classeur Excel 5/95 (code " + std::to_string(code) +
           ")";
}

} // namespace

FreexlWorkbook::FreexlWorkbook(const QString &path) : OneSheetAtATimeWorkbook(path)
{
    const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    if (rc != FREEXL_OK) {
        // Closed by hand here and below, because the destructor does not run for a constructor
        // that throws.
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
        throw SourceReadError(freexlError(rc));
    }
    unsigned int count = 0;
    const int info = freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
    if (info != FREEXL_OK) {
        freexl_close(m_handle);
        m_handle = nullptr;
        throw SourceReadError(freexlError(info));
    }
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name);
        // A missing name still adds an entry, so positions in m_names stay equal to sheet indexes.
        m_names.append(QString::fromUtf8(name ? name : ""));
    }
}

FreexlWorkbook::~FreexlWorkbook()
{
    if (m_handle)
        freexl_close(m_handle);
}

std::unique_ptr<SheetStore> FreexlWorkbook::readSheet(int index, CellBudget &budget)
{
    int rc = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (rc != FREEXL_OK)
        throw SourceReadError(freexlError(rc));
    auto store = std::make_unique<SheetStore>(nullptr, &budget);
    // Rows past SheetStore::MaxRows are left out. beginRow() is called for each row kept, even one
    // without cells.
    for (unsigned int r = 0; r < rows && r < static_cast<unsigned int>(SheetStore::MaxRows); ++r) {
        store->beginRow(static_cast<int>(r));
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            // A cell that cannot be read leaves a gap and the rest of the sheet goes on.
            if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK)
                continue;
            switch (v.type) {
            case FREEXL_CELL_INT:
                store->addNumber(c, v.value.int_value, 0);
                break;
            case FREEXL_CELL_DOUBLE:
                store->addNumber(c, v.value.double_value, 0);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                store->addText(c, QString::fromUtf8(v.value.text_value));
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                // freexl hands dates out as text; turn them back into serials.
                const QString s = QString::fromUtf8(v.value.text_value);
                // "2020-01-31 08:30:00" matches this first form; "2020-01-31" fails it and is
                // taken below as midnight of that day. What fits neither form is kept as text.
                QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (!dt.isValid())
                    dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
                if (dt.isValid())
                    store->addNumber(c, datetime::fromDateTime(dt), SheetStore::Date);
                else
                    store->addText(c, s);
                break;
            }
            case FREEXL_CELL_TIME: {
                const QTime t =
                    QTime::fromString(QString::fromUtf8(v.value.text_value), QStringLiteral("HH:mm:ss"));
                // "06:00:00" is 21,600,000 ms since midnight, which the division turns into a part
                // of a day. A time that cannot be parsed is stored as 0, not as text.
                store->addNumber(c, t.isValid() ? t.msecsSinceStartOfDay() / datetime::MillisecondsPerDay : 0,
                                 SheetStore::Date);
                break;
            }
            default:
                break;
            }
        }
    }
    store->finish();
    return store;
}

} // namespace zelmo::readers
