#pragma once

#include <QHash>
#include <QSet>
#include <QSortFilterProxyModel>

namespace zelmo::ui
{

// Filtering and sorting of a GridModel: the filter row (the shown text of a
// column contains a typed text, case ignored unless setFilterCaseSensitivity
// says otherwise) and the spreadsheet-style
// column filter (the shown text is one of the chosen values). Sorting
// compares the raw values, so amounts, dates and numbers sort as such.
class GridFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // How the filter row's text of a column is matched against the shown
    // text (case ignored); "contains" unless chosen otherwise.
    enum class FilterOperator { Contains, Equal, NotEqual, BeginsWith, EndsWith, NotContains };
    static QString operatorCaption(FilterOperator op);
    static bool matches(FilterOperator op, const QString &shown, const QString &typed);
    static bool matches(FilterOperator op, const QString &shown, const QString &typed,
                        Qt::CaseSensitivity cs);

    explicit GridFilterModel(QObject *parent = nullptr);

    void setFilterText(int column, const QString &text);
    QString filterText(int column) const { return m_texts.value(column); }
    void setFilterOperator(int column, FilterOperator op);
    FilterOperator filterOperator(int column) const
    {
        return m_operators.value(column, FilterOperator::Contains);
    }
    // An empty set lifts the column's value filter.
    void setValueFilter(int column, const QSet<QString> &values);
    QSet<QString> valueFilter(int column) const { return m_values.value(column); }
    void clearFilters();
    bool hasFilters() const { return !m_texts.isEmpty() || !m_values.isEmpty(); }

    // The distinct shown texts of a column among the rows that pass every
    // other column's filter, sorted, for the column filter's list.
    QStringList distinctValues(int column) const;
    // Off: the filter's list takes the values of every row instead (on at
    // creation).
    void setDistinctValuesOfFilteredRows(bool on) { m_distinctOfFiltered = on; }
    bool distinctValuesOfFilteredRows() const { return m_distinctOfFiltered; }

signals:
    void filtersChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    bool m_distinctOfFiltered = true;
    bool acceptsExcept(int sourceRow, int skippedColumn) const;
    void refilter();

    QHash<int, QString> m_texts;
    QHash<int, FilterOperator> m_operators;
    QHash<int, QSet<QString>> m_values;
};

} // namespace zelmo::ui
