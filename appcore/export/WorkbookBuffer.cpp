#include "appcore/export/WorkbookBuffer.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zelmo
{

namespace
{

template <typename T> void append(std::string &out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

template <typename T> T take(const char *&p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    p += sizeof(T);
    return value;
}

std::string cellName(int row, int column)
{
    return (SpreadsheetColumnName(column) + QString::number(row + 1)).toStdString();
}

struct WorkbookCloser {
    void operator()(lxw_workbook *wb) const { workbook_close(wb); }
};

} // namespace

void WorkbookBuffer::checkCell(int column) const
{
    if (m_rows >= MaxRows)
        throw std::runtime_error("A workbook sheet holds at most " + std::to_string(MaxRows) + " rows");
    if (column < 0 || column >= MaxColumns)
        throw std::runtime_error("A workbook sheet holds at most " + std::to_string(MaxColumns) + " columns");
}

void WorkbookBuffer::putHeader(Kind kind, int column)
{
    checkCell(column);
    m_cells += static_cast<char>(kind);
    append<std::uint16_t>(m_cells, static_cast<std::uint16_t>(column));
}

void WorkbookBuffer::addText(int column, const QString &text)
{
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
    m_sheetNames.back() = name;
}

void WorkbookBuffer::addSheet(const QString &name)
{
    checkSheetName(name);
    for (const QString &taken : m_sheetNames)
        if (taken.compare(name, Qt::CaseInsensitive) == 0)
            throw std::runtime_error("Duplicate sheet name: " + name.toStdString());
    m_cells += static_cast<char>(Kind::SheetEnd);
    m_sheetNames.push_back(name);
    m_rows = 0;
}

void WorkbookBuffer::clear()
{
    m_cells.clear();
    m_rows = 0;
    m_sheetNames.assign(1, QString());
}

void WorkbookBuffer::save(const QString &fileName) const
{
    // Written beside the target under a temporary name and moved over it at
    // the end, so a failed save leaves any earlier file intact.
    const QFileInfo target(fileName);
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!temp.open())
        throw std::runtime_error("Cannot create " + fileName.toStdString() + ": " +
                                 temp.errorString().toStdString());
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    temp.close();

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> owner(workbook_new_opt(tempName.constData(), &options));
    if (!owner)
        throw std::runtime_error("Cannot create workbook " + fileName.toStdString());
    lxw_workbook *wb = owner.get();
    std::size_t sheetIndex = 0;
    const auto nextSheet = [&] {
        const QByteArray name = m_sheetNames[sheetIndex++].toUtf8();
        lxw_worksheet *added = workbook_add_worksheet(wb, name.isEmpty() ? nullptr : name.constData());
        if (!added)
            throw std::runtime_error("Cannot add sheet " + name.toStdString() + " to workbook " +
                                     fileName.toStdString());
        return added;
    };
    lxw_worksheet *sheet = nextSheet();
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "dd/mm/yyyy");
    lxw_format *dateTimeFormat = workbook_add_format(wb);
    format_set_num_format(dateTimeFormat, "dd/mm/yyyy hh:mm:ss");

    int row = 0;
    const char *p = m_cells.data();
    const char *end = p + m_cells.size();
    std::string text;
    while (p < end) {
        const auto kind = static_cast<Kind>(*p++);
        if (kind == Kind::RowEnd) {
            ++row;
            continue;
        }
        if (kind == Kind::SheetEnd) {
            sheet = nextSheet();
            row = 0;
            continue;
        }
        const lxw_col_t col = take<std::uint16_t>(p);
        lxw_error err = LXW_NO_ERROR;
        switch (kind) {
        case Kind::Text: {
            const auto length = take<std::uint32_t>(p);
            text.assign(p, length);
            p += length;
            err = worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
            break;
        }
        case Kind::Number:
            err = worksheet_write_number(sheet, row, col, take<double>(p), nullptr);
            break;
        case Kind::Boolean:
            err = worksheet_write_boolean(sheet, row, col, take<std::uint8_t>(p), nullptr);
            break;
        case Kind::DateTime: {
            const double days = take<double>(p);
            const QDateTime dt = datetime::toDateTime(days);
            lxw_format *format = dt.time().msecsSinceStartOfDay() == 0 ? dateFormat : dateTimeFormat;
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
        case Kind::RowEnd:
        case Kind::SheetEnd:
            break;
        }
        if (err != LXW_NO_ERROR)
            throw std::runtime_error("Cell " + cellName(row, col) + ": " + lxw_strerror(err));
    }

    const lxw_error closed = workbook_close(owner.release());
    if (closed != LXW_NO_ERROR) {
        QFile::remove(temp.fileName());
        throw std::runtime_error("Cannot write workbook " + fileName.toStdString() + ": " +
                                 lxw_strerror(closed));
    }
    // A private temporary file is owner-only; the export gets the target's
    // permissions, or the usual ones for a new document.
    QFile::setPermissions(temp.fileName(), target.exists() ? QFile::permissions(fileName)
                                                           : QFile::ReadOwner | QFile::WriteOwner |
                                                                 QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(tempName.constData(), QFile::encodeName(fileName).constData()) != 0) {
        const std::string reason = std::strerror(errno);
        QFile::remove(temp.fileName());
        throw std::runtime_error("Cannot write workbook " + fileName.toStdString() + ": " + reason);
    }
    temp.setAutoRemove(false);
}

} // namespace zelmo
