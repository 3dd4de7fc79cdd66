/*
 * Decides which rows of the grid model are shown and in what order. Two filters are kept per
 * column, a typed text with its operator and a set of chosen values, and a row must pass those of
 * all columns. The setters update the hashes, refilter where the result can change, and emit
 * filtersChanged(). Filtering looks at the displayed text, sorting at the raw Variant behind it.
 */
#include "appcore/ui/widgets/GridFilterModel.h"

#include "appcore/data/VariantOrder.h"
#include "appcore/ui/widgets/GridModel.h"

#include <QRegularExpression>

#include <algorithm>

namespace zelmo::ui
{

GridFilterModel::GridFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(GridModel::RawValueRole);
    // The filter row ignores case unless a window asks otherwise.
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

void GridFilterModel::refilter()
{
    // One layout change rather than a removal per run of rows: a filter over
    // a million lines leaves hundreds of thousands of runs, each of which
    // the view would lay out again.
    invalidate();
}

void GridFilterModel::setFilterText(int column, const QString &text)
{
    // An empty text is removed rather than stored, because hasFilters() and filterAcceptsRow()
    // take a non-empty hash to mean an active filter.
    if (text.isEmpty())
        m_texts.remove(column);
    else
        m_texts.insert(column, text);
    refilter();
    emit filtersChanged();
}

QString GridFilterModel::operatorCaption(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Contains:
        return QStringLiteral("Contient");
    case FilterOperator::Equal:
        return QStringLiteral("Égal à");
    case FilterOperator::NotEqual:
        return QStringLiteral("Différent de");
    case FilterOperator::BeginsWith:
        return QStringLiteral("Commence par");
    case FilterOperator::EndsWith:
        return QStringLiteral("Se termine par");
    case FilterOperator::NotContains:
        return QStringLiteral("Ne contient pas");
    }
    return QString();
}

bool GridFilterModel::matches(FilterOperator op, const QString &shown, const QString &typed)
{
    return matches(op, shown, typed, Qt::CaseInsensitive);
}

bool GridFilterModel::matches(FilterOperator op, const QString &shown, const QString &typed,
                              Qt::CaseSensitivity cs)
{
    switch (op) {
    case FilterOperator::Equal:
        return shown.compare(typed, cs) == 0;
    case FilterOperator::NotEqual:
        return shown.compare(typed, cs) != 0;
    case FilterOperator::BeginsWith:
        return shown.startsWith(typed, cs);
    case FilterOperator::EndsWith:
        return shown.endsWith(typed, cs);
    case FilterOperator::NotContains:
        return !shown.contains(typed, cs);
    case FilterOperator::Contains:
        // Handled below, as the only operator for which "*" is a wildcard; the others compare it
        // as a plain character.
        break;
    }
    // "*" stands for any run of characters.
    if (typed.contains(QLatin1Char('*'))) {
        // The pieces are escaped so that only the star is special: "a*b.c" becomes "a.*b\.c". The
        // pattern is not anchored, so it also finds "xa1b.cz".
        QStringList parts = typed.split(QLatin1Char('*'));
        for (QString &part : parts)
            part = QRegularExpression::escape(part);
        // Lets a star also run across line breaks in a cell.
        QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
        if (cs == Qt::CaseInsensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        return QRegularExpression(parts.join(QStringLiteral(".*")), options).match(shown).hasMatch();
    }
    return shown.contains(typed, cs);
}

void GridFilterModel::setFilterOperator(int column, FilterOperator op)
{
    // Contains is what filterOperator() returns for a column without an entry.
    if (op == FilterOperator::Contains)
        m_operators.remove(column);
    else
        m_operators.insert(column, op);
    // Without a text the operator filters nothing, so the rows stay as they are.
    if (m_texts.contains(column))
        refilter();
    emit filtersChanged();
}

void GridFilterModel::setValueFilter(int column, const QSet<QString> &values)
{
    if (values.isEmpty())
        m_values.remove(column);
    else
        m_values.insert(column, values);
    refilter();
    emit filtersChanged();
}

void GridFilterModel::clearFilters()
{
    m_texts.clear();
    m_values.clear();
    m_operators.clear();
    refilter();
    emit filtersChanged();
}

// Tests a row against both filters of every column but skippedColumn; the first failure ends it.
// Passing -1 skips none.
bool GridFilterModel::acceptsExcept(int sourceRow, int skippedColumn) const
{
    QAbstractItemModel *src = sourceModel();
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        if (it.key() == skippedColumn)
            continue;
        const QString shown = src->index(sourceRow, it.key()).data(GridModel::TextRole).toString();
        if (!matches(filterOperator(it.key()), shown, it.value(), filterCaseSensitivity()))
            return false;
    }
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (it.key() == skippedColumn)
            continue;
        // Value filters match the exact text, case included, whatever filterCaseSensitivity()
        // says.
        if (!it.value().contains(src->index(sourceRow, it.key()).data(GridModel::TextRole).toString()))
            return false;
    }
    return true;
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Spares the lookup of each row when nothing is filtered.
    if (sourceParent.isValid() || (m_texts.isEmpty() && m_values.isEmpty()))
        return true;
    return acceptsExcept(sourceRow, -1);
}

bool GridFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const Variant a = left.data(GridModel::RawValueRole).value<Variant>();
    const Variant b = right.data(GridModel::RawValueRole).value<Variant>();
    return compareVariants(a, b) < 0;
}

QStringList GridFilterModel::distinctValues(int column) const
{
    QSet<QString> seen;
    QAbstractItemModel *src = sourceModel();
    if (!src)
        return {};
    for (int r = 0; r < src->rowCount(); ++r) {
        // The column's own filter is left out, otherwise its list would offer only the values
        // already chosen. With Paris chosen in a city column, Lyon is still listed if the other
        // columns let its row through.
        if (!m_distinctOfFiltered || acceptsExcept(r, column))
            seen.insert(src->index(r, column).data(GridModel::TextRole).toString());
    }
    QStringList out(seen.begin(), seen.end());
    // Texts that differ only in case stay separate entries, and the sort does not fix their order.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

} // namespace zelmo::ui
