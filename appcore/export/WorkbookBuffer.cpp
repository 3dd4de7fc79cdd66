/*
 * Cells are packed into one byte string as they arrive and replayed into libxlsxwriter when the
 * workbook is saved. A record is a kind byte followed by its payload; row ends, sheet ends and
 * cell looks are records too, so the reader rebuilds the position as it goes. Names, widths, bold
 * rows and the frozen row are kept per sheet beside the string, because they may be set after
 * cells were added. The writers and the reader in save must agree on field order and widths, so a
 * new kind or field changes both sides. Looks are shared by the sheets and referred to by index.
 */
#include "appcore/export/WorkbookBuffer.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace zelmo
{

namespace
{

// Stores the value's raw bytes in the machine's own byte order, which is enough because take reads
// them back in the same process. T must be trivially copyable.
template <typename T> void append(std::string &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Copies the made workbook to the save file; throws at the first read or
// write that fails.
void copyWholeFile(QFile &from, QIODevice &to, const QString &fileName)
{
    if (!from.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the workbook made for " + fileName.toStdString() + ": " +
                                 from.errorString().toStdString());
    // One MiB at a time, so a large workbook is not held in memory again. A 2.5 MiB file takes
    // reads of 1048576, 1048576 and 524288 bytes, then a read of 0 that ends the loop.
    constexpr qint64 chunkSize = 1 << 20;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = from.read(chunk.data(), chunkSize);
        if (read < 0)
            throw std::runtime_error("Cannot read the workbook made for " + fileName.toStdString() + ": " +
                                     from.errorString().toStdString());
        if (read == 0)
            return;
        if (to.write(chunk.constData(), read) != read)
            throw std::runtime_error("Cannot write workbook " + fileName.toStdString() + ": " +
                                     to.errorString().toStdString());
    }
}

// The counterpart of append: T must be the type that was appended, or every later record is read
// from the wrong offset. The bytes are copied out because a value in the string need not be
// aligned for T.
template <typename T> T take(const char *&p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    p += sizeof(T);
    return value;
}

// Rows count from 0 here but from 1 in a spreadsheet, so row 4 is reported as 5.
std::string cellName(int row, int column)
{
    return (SpreadsheetColumnName(column) + QString::number(row + 1)).toStdString();
}

// Closes the workbook when an exception leaves save before its own explicit close; the result is
// dropped because another error is already on its way.
struct WorkbookCloser {
    void operator()(lxw_workbook *wb) const { workbook_close(wb); }
};

} // namespace

// Valid rows are 0 to 1048575. After the last one is ended m_rows equals MaxRows, and the next
// cell or row end throws.
void WorkbookBuffer::checkCell(int column) const
{
    if (m_rows >= MaxRows)
        throw std::runtime_error("A workbook sheet holds at most " + std::to_string(MaxRows) + " rows");
    if (column < 0 || column >= MaxColumns)
        throw std::runtime_error("A workbook sheet holds at most " + std::to_string(MaxColumns) + " columns");
}

// The check comes first, so a refused column adds no header. An accepted column is at most 16383
// and fits the 16 bits stored.
void WorkbookBuffer::putHeader(Kind kind, int column)
{
    checkCell(column);
    m_cells += static_cast<char>(kind);
    append<std::uint16_t>(m_cells, static_cast<std::uint16_t>(column));
}

void WorkbookBuffer::addText(int column, const QString &text)
{
    // The limit counts UTF-16 units, while the length stored below counts UTF-8 bytes. One unit
    // can take three bytes, so 32767 units may need 98301 bytes, more than 16 bits can express.
    if (text.size() > MaxTextLength)
        throw std::runtime_error("Cell " + cellName(m_rows, column) + ": a workbook cell holds at most " +
                                 std::to_string(MaxTextLength) + " characters");
    if (text.isEmpty())
        return; // an empty text is an empty cell
    putHeader(Kind::Text, column);
    const QByteArray utf8 = text.toUtf8();
    append<std::uint32_t>(m_cells, static_cast<std::uint32_t>(utf8.size()));
    m_cells.append(utf8.constData(), static_cast<size_t>(utf8.size()));
}

void WorkbookBuffer::addNumber(int column, double value)
{
    putHeader(Kind::Number, column);
    append<double>(m_cells, value);
}

void WorkbookBuffer::addBoolean(int column, bool value)
{
    putHeader(Kind::Boolean, column);
    append<std::uint8_t>(m_cells, value ? 1 : 0);
}

void WorkbookBuffer::addDateTime(int column, double days)
{
    putHeader(Kind::DateTime, column);
    append<double>(m_cells, days);
}

// Writes a look record that applies to the next cell record alone, so it must come directly before
// that cell. The default look needs no record, since the reader falls back to 0 after each cell.
void WorkbookBuffer::putStyle(int style)
{
    if (style <= 0)
        return;
    if (style >= static_cast<int>(m_looks.size()))
        throw std::logic_error("Unknown cell style " + std::to_string(style));
    m_cells += static_cast<char>(Kind::Style);
    append<std::uint16_t>(m_cells, static_cast<std::uint16_t>(style));
}

void WorkbookBuffer::addText(int column, const QString &text, int style)
{
    // An empty text writes no cell record, so a look written for it would be picked up by the
    // following cell instead.
    if (!text.isEmpty())
        putStyle(style);
    addText(column, text);
}

void WorkbookBuffer::addNumber(int column, double value, int style)
{
    putStyle(style);
    addNumber(column, value);
}

void WorkbookBuffer::addBoolean(int column, bool value, int style)
{
    putStyle(style);
    addBoolean(column, value);
}

void WorkbookBuffer::addDateTime(int column, double days, int style)
{
    putStyle(style);
    addDateTime(column, days);
}

void WorkbookBuffer::addFormula(int column, const QString &formula, double cachedValue, int style)
{
    putStyle(style);
    putHeader(Kind::Formula, column);
    append<double>(m_cells, cachedValue);
    // The stored formula starts with "=" either way: "A1+B1" and "=A1+B1" give the same bytes.
    const QByteArray utf8 =
        (formula.startsWith(QLatin1Char('=')) ? formula : QLatin1Char('=') + formula).toUtf8();
    append<std::uint32_t>(m_cells, static_cast<std::uint32_t>(utf8.size()));
    m_cells.append(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// Finds an equal look by a linear search, two looks being equal when neither sorts before the
// other. Entry 0 is the default look, so an empty format without bold returns 0.
int WorkbookBuffer::style(const QString &numberFormat, bool bold)
{
    const Look look{numberFormat, bold};
    for (std::size_t i = 0; i < m_looks.size(); ++i)
        if (!(m_looks[i] < look) && !(look < m_looks[i]))
            return static_cast<int>(i);
    // Ids are stored in 16 bits; with this limit the highest one is 65534.
    if (m_looks.size() >= 65535)
        throw std::runtime_error("Too many cell styles in one workbook");
    m_looks.push_back(look);
    return static_cast<int>(m_looks.size() - 1);
}

// Only the row number is noted. The reader looks it up when it reaches the row, which is how cells
// added earlier in the row become bold too.
void WorkbookBuffer::setRowBold()
{
    checkCell(0);
    m_sheets.back().boldRows.insert(m_rows);
}

void WorkbookBuffer::setColumnWidth(int column, double characters)
{
    checkCell(column);
    m_sheets.back().widths[column] = characters;
    // A column has one width, in one unit: the last call wins. Save applies pixel widths after
    // character widths, so a leftover pixel entry would override this one.
    m_sheets.back().pixelWidths.erase(column);
}

void WorkbookBuffer::setColumnWidthPixels(int column, int pixels)
{
    checkCell(column);
    m_sheets.back().pixelWidths[column] = pixels;
    m_sheets.back().widths.erase(column);
}

void WorkbookBuffer::freezeFirstRow()
{
    m_sheets.back().frozenFirstRow = true;
}

void WorkbookBuffer::endRow()
{
    checkCell(0);
    m_cells += static_cast<char>(Kind::RowEnd);
    ++m_rows;
}

void WorkbookBuffer::checkSheetName(const QString &name)
{
    // What a workbook refuses in a sheet name.
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    bool valid = !name.isEmpty() && name.size() <= 31 && !name.startsWith(QLatin1Char('\'')) &&
                 !name.endsWith(QLatin1Char('\''));
    for (const QChar c : name)
        valid = valid && !forbidden.contains(c);
    if (!valid)
        throw std::runtime_error("Invalid sheet name: " + name.toStdString());
}

void WorkbookBuffer::setSheetName(const QString &name)
{
    if (!name.isEmpty())
        checkSheetName(name);
    m_sheets.back().name = name;
}

void WorkbookBuffer::addSheet(const QString &name)
{
    // Both checks run before anything changes, so a refused name leaves the sheet being filled as
    // it was. Names differing only in case count as duplicates: "Total" is refused after "TOTAL".
    checkSheetName(name);
    for (const SheetLayout &taken : m_sheets)
        if (taken.name.compare(name, Qt::CaseInsensitive) == 0)
            throw std::runtime_error("Duplicate sheet name: " + name.toStdString());
    m_cells += static_cast<char>(Kind::SheetEnd);
    m_sheets.push_back(SheetLayout{});
    m_sheets.back().name = name;
    m_rows = 0;
}

// Goes back to one unnamed sheet and the default look alone, so ids obtained from style before
// this call must not be used afterwards.
void WorkbookBuffer::clear()
{
    m_cells.clear();
    m_rows = 0;
    m_sheets.assign(1, SheetLayout{});
    m_looks.assign(1, Look{});
}

void WorkbookBuffer::save(const QString &fileName, const SaveFileOpener &open) const
{
    // The target is replaced only when the whole workbook reached its save
    // file, so a failed save leaves any earlier file intact. The library
    // writes to a named file only: the workbook is made in a private
    // temporary file first, then copied to the save file.
    const std::unique_ptr<QSaveFile> output = open(fileName);
    if (!output->open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot create " + fileName.toStdString() + ": " +
                                 output->errorString().toStdString());
    QTemporaryFile temp(QDir(QDir::tempPath()).filePath(QStringLiteral("zelmo-workbook.XXXXXX")));
    if (!temp.open())
        throw std::runtime_error("Cannot create a temporary file for " + fileName.toStdString() + ": " +
                                 temp.errorString().toStdString());
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    // Opening the file created it and fixed its name; it is closed so that the library can write
    // to it by that name. The file lasts as long as temp, which must therefore outlive the copy at
    // the end.
    temp.close();

    lxw_workbook_options options{};
    // In this mode the library keeps only the current row in memory and cannot go back to an
    // earlier one. The records are in row order, which is what makes it usable here.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> owner(workbook_new_opt(tempName.constData(), &options));
    if (!owner)
        throw std::runtime_error("Cannot create workbook " + fileName.toStdString());
    lxw_workbook *wb = owner.get();
    // One format per look, plain or date, made when first used.
    std::map<std::pair<int, int>, lxw_format *> formats;
    // The key joins the look with the row's bold, so look 3 is key 6 in a plain row and 7 in a
    // bold one. The date kind (0 none, 1 date, 2 date and time) is kept apart because it picks the
    // number format when the look has none. A null result means the library's default format.
    const auto formatOf = [&](int look, bool bold, int dateKind) -> lxw_format * {
        if (look == 0 && !bold && dateKind == 0)
            return nullptr;
        const int key = look * 2 + (bold ? 1 : 0);
        lxw_format *&f = formats[{key, dateKind}];
        if (!f) {
            f = workbook_add_format(wb);
            const QString &numberFormat = m_looks[look].numberFormat;
            if (!numberFormat.isEmpty())
                format_set_num_format(f, numberFormat.toUtf8().constData());
            else if (dateKind == 1)
                format_set_num_format(f, "dd/mm/yyyy");
            else if (dateKind == 2)
                format_set_num_format(f, "dd/mm/yyyy hh:mm:ss");
            if (bold || m_looks[look].bold)
                format_set_bold(f);
        }
        return f;
    };
    std::size_t sheetIndex = 0;
    const SheetLayout *layout = nullptr;
    int row = 0;
    // Runs on arrival at a row, before its cells are written, because the row cannot be revisited.
    // The row format covers positions without a cell; a cell's own format takes precedence over
    // it, so bold is also merged into each cell's format.
    const auto enterRow = [&](lxw_worksheet *ws) {
        if (layout->boldRows.count(row))
            worksheet_set_row(ws, row, LXW_DEF_ROW_HEIGHT, formatOf(0, true, 0));
    };
    const auto nextSheet = [&] {
        layout = &m_sheets[sheetIndex++];
        const QByteArray name = layout->name.toUtf8();
        lxw_worksheet *added = workbook_add_worksheet(wb, name.isEmpty() ? nullptr : name.constData());
        if (!added)
            throw std::runtime_error("Cannot add sheet " + name.toStdString() + " to workbook " +
                                     fileName.toStdString());
        for (const auto &[column, characters] : layout->widths)
            worksheet_set_column(added, column, column, characters, nullptr);
        for (const auto &[column, pixels] : layout->pixelWidths)
            worksheet_set_column_pixels(added, column, column, pixels, nullptr);
        if (layout->frozenFirstRow)
            worksheet_freeze_panes(added, 1, 0);
        row = 0;
        enterRow(added);
        return added;
    };
    // The first sheet has no record announcing it. Each SheetEnd opens one more, so three sheets
    // come with two such records and sheetIndex stays within m_sheets.
    lxw_worksheet *sheet = nextSheet();
    int look = 0;

    const char *p = m_cells.data();
    const char *end = p + m_cells.size();
    std::string text;
    while (p < end) {
        const auto kind = static_cast<Kind>(*p++);
        if (kind == Kind::RowEnd) {
            ++row;
            enterRow(sheet);
            continue;
        }
        if (kind == Kind::SheetEnd) {
            sheet = nextSheet();
            continue;
        }
        if (kind == Kind::Style) {
            look = take<std::uint16_t>(p);
            continue;
        }
        const lxw_col_t col = take<std::uint16_t>(p);
        const bool bold = layout->boldRows.count(row) > 0;
        // The look is used up by this cell; without the reset it would spread to the cells after
        // it.
        const int cellLook = look;
        look = 0;
        lxw_error err = LXW_NO_ERROR;
        switch (kind) {
        case Kind::Text: {
            const auto length = take<std::uint32_t>(p);
            // Texts lie in the buffer without a terminator, so they are copied out before being
            // passed on as C strings.
            text.assign(p, length);
            p += length;
            err = worksheet_write_string(sheet, row, col, text.c_str(), formatOf(cellLook, bold, 0));
            break;
        }
        case Kind::Formula: {
            const double cached = take<double>(p);
            const auto length = take<std::uint32_t>(p);
            text.assign(p, length);
            p += length;
            err = worksheet_write_formula_num(sheet, row, col, text.c_str(), formatOf(cellLook, bold, 0),
                                              cached);
            break;
        }
        case Kind::Number:
            err = worksheet_write_number(sheet, row, col, take<double>(p), formatOf(cellLook, bold, 0));
            break;
        case Kind::Boolean:
            err =
                worksheet_write_boolean(sheet, row, col, take<std::uint8_t>(p), formatOf(cellLook, bold, 0));
            break;
        case Kind::DateTime: {
            const double days = take<double>(p);
            const QDateTime dt = datetime::toDateTime(days);
            // A time of exactly midnight is shown as a date alone: 45000 gives 15/03/2023 and
            // 45000.5 gives 15/03/2023 12:00:00, unless the look has its own number format.
            lxw_format *format = formatOf(cellLook, bold, dt.time().msecsSinceStartOfDay() == 0 ? 1 : 2);
            if (dt.date().year() >= 1900) {
                lxw_datetime when{};
                when.year = dt.date().year();
                when.month = dt.date().month();
                when.day = dt.date().day();
                when.hour = dt.time().hour();
                when.min = dt.time().minute();
                when.sec = dt.time().second() + dt.time().msec() / 1000.0;
                err = worksheet_write_datetime(sheet, row, col, &when, format);
            } else {
                // Before 1900 a sheet has no dates; the day count still says when.
                err = worksheet_write_number(sheet, row, col, days, format);
            }
            break;
        }
        // These kinds were handled before the switch and are listed so that it names each
        // enumerator.
        case Kind::RowEnd:
        case Kind::SheetEnd:
        case Kind::Style:
            break;
        }
        if (err != LXW_NO_ERROR)
            throw std::runtime_error("Cell " + cellName(row, col) + ": " + lxw_strerror(err));
    }

    // Closing is what writes the xlsx file, so it must precede the copy, and it is done here to
    // get the error code. Closing also frees the workbook, hence the release: the owner must not
    // close it a second time.
    const lxw_error closed = workbook_close(owner.release());
    if (closed != LXW_NO_ERROR)
        throw std::runtime_error("Cannot write workbook " + fileName.toStdString() + ": " +
                                 lxw_strerror(closed));
    copyWholeFile(temp, *output, fileName);
    if (!output->commit())
        throw std::runtime_error("Cannot write workbook " + fileName.toStdString() + ": " +
                                 output->errorString().toStdString());
}

} // namespace zelmo
