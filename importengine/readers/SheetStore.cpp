/*
 * Packs the cells of one sheet into flat arrays and finds them again by row and column. A reader
 * calls beginRow with increasing rows, then the add methods, which end in push: it charges the
 * budget, then appends a small cell whose payload is a value or an index into another array.
 * Closing a row sorts its cells if needed and fixes their range, which repeats of the row share.
 * Lookups answer only after finish(), with one binary search over the cells of a row and, where
 * gaps or long repeats shift the runs, another over the rows.
 */
#include "importengine/readers/SheetStore.h"

#include "importengine/readers/TextSource.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace zelmo::readers
{

TooMuchText::TooMuchText(std::size_t limit)
    : SourceReadError(
          QStringLiteral("les textes de la feuille dépassent %1 caractères").arg(limit).toStdString()),
      m_limit(limit)
{
}

TooManyCells::TooManyCells(std::size_t total)
    : SourceReadError(
          QStringLiteral("le classeur dépasse %1 cellules (lignes vides comprises)").arg(total).toStdString())
{
}

// Each call takes a new index and is charged, even for a text already held; addUnique is the way
// to share one.
std::uint32_t StringPool::add(QStringView text)
{
    // A cell holds 32 767 characters; a pair of surrogates is not split.
    if (text.size() > MaxCellChars)
        text = text.first(text.at(MaxCellChars - 1).isHighSurrogate() ? MaxCellChars - 1 : MaxCellChars);
    // Each text also takes its place in the index (8 bytes, four characters' worth).
    const std::size_t cost = static_cast<std::size_t>(text.size()) + 4;
    // m_used never passes m_limit, so the subtraction cannot wrap. The check comes before any
    // change, so a refused text leaves the pool as it was.
    if (cost > m_limit - m_used)
        throw TooMuchText(m_limit);
    m_used += cost;
    m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
    // Only ends are kept, since a text starts where the one before it ends: "ab" then "c" give
    // ends 2 and 3, and the second text is [2, 3).
    m_ends.push_back(m_chars.size());
    return static_cast<std::uint32_t>(m_ends.size() - 1);
}

// The view points into m_chars, so a later add or clear may invalidate it. An unknown index gives
// an empty view.
QStringView StringPool::at(std::uint32_t index) const
{
    if (index >= m_ends.size())
        return {};
    const std::uint64_t start = index == 0 ? 0 : m_ends[index - 1];
    return QStringView(m_chars.data() + start, static_cast<qsizetype>(m_ends[index] - start));
}

std::uint32_t StringPool::addUnique(QStringView text)
{
    // At most half the slots are taken, so the probe below always meets a free one. With 1024
    // slots and 512 texts held, the next call doubles the table.
    if ((m_uniqueCount + 1) * 2 > m_unique.size())
        growIndex();
    const std::size_t mask = m_unique.size() - 1;
    for (std::size_t slot = qHash(text) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = m_unique[slot];
        if (held == 0) {
            // Added before the slot is filled: if the pool is full and add throws, the table does
            // not point at a missing text.
            const std::uint32_t index = add(text);
            m_unique[slot] = index + 1;
            ++m_uniqueCount;
            return index;
        }
        if (at(held - 1) == text)
            return held - 1;
    }
}

// The size stays a power of two, as the masks require. A text's slot depends on the mask, so every
// entry is placed anew.
void StringPool::growIndex()
{
    std::vector<std::uint32_t> old = std::move(m_unique);
    m_unique.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const std::size_t mask = m_unique.size() - 1;
    for (const std::uint32_t held : old) {
        if (held == 0)
            continue;
        std::size_t slot = qHash(at(held - 1)) & mask;
        while (m_unique[slot] != 0)
            slot = (slot + 1) & mask;
        m_unique[slot] = held;
    }
}

// Indexes handed out before no longer mean anything, and the whole limit is available again.
void StringPool::clear()
{
    m_used = 0;
    m_chars.clear();
    m_ends.clear();
    m_unique.clear();
    m_uniqueCount = 0;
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

// False means the row is already passed, by an earlier row or by its repeats. The caller must then
// skip its cells, which would otherwise join the row begun before.
bool SheetStore::beginRow(int row)
{
    if (row < 0 || row <= m_currentRow)
        return false;
    closeRow();
    const auto next = static_cast<std::uint32_t>(m_cells.size());
    // Rows without cells in between are empty: one run holds them all, but
    // each counts as a place, so that a row numbered in the billions is
    // refused and the rows a run goes through stay within the budget.
    const std::size_t skipped = static_cast<std::size_t>(row) - static_cast<std::size_t>(m_currentRow + 1);
    if (skipped > 0) {
        // Charged before any run is written, so an absurd row number fails here and not after
        // filling m_rows.
        m_budget->charge(skipped);
        m_charged += skipped;
        // A few blank lines keep a run each, so that a row is found at its own index.
        if (skipped <= DenseRunRows) {
            for (int r = m_currentRow + 1; r < row; ++r)
                m_rows.push_back({r, next, next});
        } else {
            // After row 4, row 100 skips 95 rows and gets one empty run starting at 5; row 8 would
            // have got runs for 5, 6 and 7.
            m_rows.push_back({m_currentRow + 1, next, next});
        }
    }
    if (row >= MaxRows)
        throw TooManyCells(m_budget->total());
    m_rows.push_back({row, next, next});
    m_currentRow = row;
    m_rowCells = 0;
    m_rowHoldsData = false;
    return true;
}

void SheetStore::closeRow()
{
    if (m_currentRow < 0)
        return;
    Row &r = m_rows.back();
    // The sort is stable, so of two cells added at one column the later stays last, and that is
    // the one cell() picks.
    if (!m_rowSorted) {
        std::stable_sort(m_cells.begin() + r.first, m_cells.end(),
                         [](const Cell &a, const Cell &b) { return a.column < b.column; });
        m_rowSorted = true;
    }
    if (r.end < m_cells.size())
        r.end = static_cast<std::uint32_t>(m_cells.size());
}

void SheetStore::repeatRow(int count)
{
    if (m_currentRow < 0 || count <= 0)
        return;
    // Fixes the end of the row's cells, which the runs below copy; all its cells must have been
    // added by now.
    closeRow();
    count = std::min(count, MaxRows - 1 - m_currentRow);
    if (count <= 0)
        return;
    // A repeated row takes at least its place; its run goes on over the
    // repeats, which store nothing.
    const std::size_t cells = std::max<std::size_t>(m_rowCells, 1) * static_cast<std::size_t>(count);
    // A row filling 5 places and repeated 3 times is charged 15 more.
    m_budget->charge(cells);
    m_charged += cells;
    // A copy, because push_back may move the runs and leave a reference dangling.
    const Row r = m_rows.back();
    if (static_cast<std::size_t>(count) <= DenseRunRows)
        for (int i = 1; i <= count; ++i)
            m_rows.push_back({m_currentRow + i, r.first, r.end});
    m_currentRow += count;
    if (r.end > r.first)
        m_lastRow = m_currentRow;
    if (m_rowHoldsData)
        m_lastDataRow = m_currentRow;
}

// Every cell passes here. One outside the columns, or before any row is begun, is dropped without
// an error.
void SheetStore::push(int column, Kind kind, std::uint32_t payload, std::uint8_t flags, bool holdsData,
                      int span)
{
    if (m_currentRow < 0 || column < 0 || column >= MaxColumns || span < 1)
        return;
    span = std::min(span, MaxColumns - column);
    m_budget->charge(static_cast<std::size_t>(span));
    m_charged += static_cast<std::size_t>(span);
    m_rowCells += static_cast<std::size_t>(span);
    const std::uint32_t rowFirst = m_rows.back().first;
    // Compares with the previous cell of this row only; the sort is left to closeRow.
    if (m_cells.size() > rowFirst && m_cells.back().column >= column)
        m_rowSorted = false;
    // The real payload moves to m_spans and the cell keeps its index there. Column 3 with a span
    // of 4 has last column 6.
    if (span > 1) {
        m_spans.push_back({payload, static_cast<std::uint16_t>(column + span - 1)});
        payload = static_cast<std::uint32_t>(m_spans.size() - 1);
        flags |= Spanned;
    }
    m_cells.push_back({payload, static_cast<std::uint16_t>(column), kind, flags});
    m_lastRow = m_currentRow;
    m_lastColumn = std::max(m_lastColumn, column + span - 1);
    if (holdsData) {
        m_lastDataRow = m_currentRow;
        m_rowHoldsData = true;
    }
}

void SheetStore::addNumber(int column, double value, std::uint8_t flags, int span)
{
    // A number cell holding NaN or an infinity (a damaged or hostile file)
    // is no number: it reads as an error cell.
    if (!std::isfinite(value)) {
        addError(column, u"#NUM!", flags, span);
        return;
    }
    const double whole = std::trunc(value);
    // Whole numbers strictly between -2^31 and 2^31 fit in the payload itself. Negative zero goes
    // to m_numbers, since an integer would lose its sign.
    if (whole == value && std::fabs(value) < 2147483648.0 && !(value == 0 && std::signbit(value))) {
        push(column, Kind::SmallInt, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), flags,
             true, span);
        return;
    }
    m_numbers.push_back(value);
    push(column, Kind::Number, static_cast<std::uint32_t>(m_numbers.size() - 1), flags, true, span);
}

void SheetStore::addText(int column, QStringView text, std::uint8_t flags, int span)
{
    // Blank text is stored like any other but does not move the last data row.
    push(column, Kind::Text, m_texts.addUnique(text), flags, textHoldsData(text), span);
}

void SheetStore::addSharedText(int column, std::uint32_t index, std::uint8_t flags)
{
    // The shared pool must already hold the text, or the cell is not counted as data.
    const bool data = m_shared && textHoldsData(m_shared->at(index));
    push(column, Kind::SharedText, index, flags, data);
}

void SheetStore::addBoolean(int column, bool value, std::uint8_t flags, int span)
{
    push(column, Kind::Boolean, value ? 1 : 0, flags, true, span);
}

void SheetStore::addError(int column, QStringView code, std::uint8_t flags, int span)
{
    // An error counts as data even when its code is empty.
    push(column, Kind::Error, m_texts.addUnique(code), flags, true, span);
}

void SheetStore::finish()
{
    if (m_finished)
        return;
    closeRow();
    m_finished = true;
}

bool SheetStore::cell(int row, int column, CellValue &out) const
{
    // Reset first, so that every false return leaves a blank cell.
    out = CellValue();
    if (!m_finished || row < 0 || row > m_currentRow)
        return false;
    // Runs start at row 0 and their first rows increase, so the run of `row`
    // is at most at index `row`; in a sheet without gaps or repeats it is there.
    std::size_t index = static_cast<std::size_t>(row);
    if (index >= m_rows.size() || m_rows[index].firstRow != row) {
        // Finds the last run starting at or before the row. With rows 0 and 100 filled, runs start
        // at 0, 1 and 100: row 50 stops at the third and steps back to the second, which is empty.
        const auto end = m_rows.begin() + static_cast<std::ptrdiff_t>(std::min(index + 1, m_rows.size()));
        const auto after = std::upper_bound(m_rows.begin(), end, row,
                                            [](int wanted, const Row &run) { return wanted < run.firstRow; });
        index = static_cast<std::size_t>(after - m_rows.begin()) - 1;
    }
    const Row &r = m_rows[index];
    const auto first = m_cells.begin() + r.first;
    const auto last = m_cells.begin() + r.end;
    // The candidate is the last cell starting at or before the column, since a spanned cell is
    // stored at its first column alone.
    auto it = std::upper_bound(first, last, column, [](int col, const Cell &c) { return col < c.column; });
    if (it == first)
        return false;
    --it;
    std::uint32_t payload = it->payload;
    if (it->flags & Spanned) {
        const Span &span = m_spans[payload];
        if (column > span.lastColumn)
            return false;
        payload = span.payload;
    } else if (it->column != column) {
        return false;
    }
    out.percent = it->flags & Percent;
    out.date = it->flags & Date;
    out.formula = it->flags & Formula;
    out.paddedDigits = (it->flags & PaddedDigitsMask) >> PaddedDigitsShift;
    switch (it->kind) {
    case Kind::Number:
        out.kind = CellValue::Kind::Number;
        out.number = m_numbers[payload];
        break;
    case Kind::SmallInt:
        out.kind = CellValue::Kind::Number;
        // Undoes the cast made by addNumber: -5 is held as 4294967291 and reads as -5 again.
        out.number = static_cast<std::int32_t>(payload);
        break;
    case Kind::SharedText:
        out.kind = CellValue::Kind::Text;
        out.text = m_shared ? m_shared->at(payload).toString() : QString();
        break;
    case Kind::Text:
        out.kind = CellValue::Kind::Text;
        out.text = m_texts.at(payload).toString();
        break;
    case Kind::Boolean:
        out.kind = CellValue::Kind::Boolean;
        out.number = payload;
        break;
    case Kind::Error:
        out.kind = CellValue::Kind::Error;
        out.text = m_texts.at(payload).toString();
        break;
    }
    return true;
}

} // namespace zelmo::readers
