#include "importengine/readers/SheetStore.h"

#include "importengine/readers/TextSource.h"

#include <algorithm>
#include <cmath>

namespace zelmo::readers
{

std::uint32_t StringPool::add(QStringView text)
{
    m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
    m_ends.push_back(m_chars.size());
    return static_cast<std::uint32_t>(m_ends.size() - 1);
}

QStringView StringPool::at(std::uint32_t index) const
{
    if (index >= m_ends.size())
        return {};
    const std::uint64_t start = index == 0 ? 0 : m_ends[index - 1];
    return QStringView(m_chars.data() + start, static_cast<qsizetype>(m_ends[index] - start));
}

void StringPool::clear()
{
    m_chars.clear();
    m_ends.clear();
}

namespace
{

// Blank text, once trimmed of blanks and control characters, holds no data.
bool textHoldsData(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > u' ')
            return true;
    return false;
}

} // namespace

bool SheetStore::beginRow(int row)
{
    if (row < 0 || row >= MaxRows || row <= m_currentRow)
        return false;
    closeRow();
    // Rows without cells in between start where the next one starts.
    while (static_cast<int>(m_rowStart.size()) <= row)
        m_rowStart.push_back(static_cast<std::uint32_t>(m_cells.size()));
    m_currentRow = row;
    return true;
}

void SheetStore::closeRow()
{
    if (m_currentRow < 0 || m_rowSorted)
        return;
    auto first = m_cells.begin() + m_rowStart[static_cast<size_t>(m_currentRow)];
    std::stable_sort(first, m_cells.end(), [](const Cell &a, const Cell &b) { return a.column < b.column; });
    m_rowSorted = true;
}

void SheetStore::push(int column, Kind kind, std::uint32_t payload, std::uint8_t flags, bool holdsData)
{
    if (m_currentRow < 0 || column < 0 || column >= MaxColumns)
        return;
    if (m_cells.size() >= MaxCells)
        throw SourceReadError("The sheet holds too many cells");
    const std::uint32_t rowFirst = m_rowStart[static_cast<size_t>(m_currentRow)];
    if (m_cells.size() > rowFirst && m_cells.back().column >= column)
        m_rowSorted = false;
    m_cells.push_back({payload, static_cast<std::uint16_t>(column), kind, flags});
    m_lastRow = m_currentRow;
    m_lastColumn = std::max(m_lastColumn, column);
    if (holdsData)
        m_lastDataRow = m_currentRow;
}

void SheetStore::addNumber(int column, double value, std::uint8_t flags)
{
    const double whole = std::trunc(value);
    if (whole == value && std::fabs(value) < 2147483648.0 && !(value == 0 && std::signbit(value))) {
        push(column, Kind::SmallInt, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), flags,
             true);
        return;
    }
    m_numbers.push_back(value);
    push(column, Kind::Number, static_cast<std::uint32_t>(m_numbers.size() - 1), flags, true);
}

void SheetStore::addText(int column, QStringView text, std::uint8_t flags)
{
    push(column, Kind::Text, m_texts.add(text), flags, textHoldsData(text));
}

void SheetStore::addSharedText(int column, std::uint32_t index, std::uint8_t flags)
{
    const bool data = m_shared && textHoldsData(m_shared->at(index));
    push(column, Kind::SharedText, index, flags, data);
}

void SheetStore::addBoolean(int column, bool value, std::uint8_t flags)
{
    push(column, Kind::Boolean, value ? 1 : 0, flags, true);
}

void SheetStore::addError(int column, QStringView code, std::uint8_t flags)
{
    push(column, Kind::Error, m_texts.add(code), flags, true);
}

void SheetStore::finish()
{
    if (m_finished)
        return;
    closeRow();
    m_rowStart.push_back(static_cast<std::uint32_t>(m_cells.size()));
    m_finished = true;
}

bool SheetStore::cell(int row, int column, CellValue &out) const
{
    out = CellValue();
    if (!m_finished || row < 0 || row + 1 >= static_cast<int>(m_rowStart.size()))
        return false;
    const auto first = m_cells.begin() + m_rowStart[static_cast<size_t>(row)];
    const auto last = m_cells.begin() + m_rowStart[static_cast<size_t>(row) + 1];
    const auto it =
        std::lower_bound(first, last, column, [](const Cell &c, int col) { return c.column < col; });
    if (it == last || it->column != column)
        return false;
    out.percent = it->flags & Percent;
    out.date = it->flags & Date;
    out.formula = it->flags & Formula;
    switch (it->kind) {
    case Kind::Number:
        out.kind = CellValue::Kind::Number;
        out.number = m_numbers[it->payload];
        break;
    case Kind::SmallInt:
        out.kind = CellValue::Kind::Number;
        out.number = static_cast<std::int32_t>(it->payload);
        break;
    case Kind::SharedText:
        out.kind = CellValue::Kind::Text;
        out.text = m_shared ? m_shared->at(it->payload).toString() : QString();
        break;
    case Kind::Text:
        out.kind = CellValue::Kind::Text;
        out.text = m_texts.at(it->payload).toString();
        break;
    case Kind::Boolean:
        out.kind = CellValue::Kind::Boolean;
        out.number = it->payload;
        break;
    case Kind::Error:
        out.kind = CellValue::Kind::Error;
        out.text = m_texts.at(it->payload).toString();
        break;
    }
    return true;
}

} // namespace zelmo::readers
