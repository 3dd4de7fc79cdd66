#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/data/Summary.h"
#endif

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace zelmo::ui
{

// Groups the rows of a flat model (the filtered grid) by one or more
// columns: a group row per distinct value, nested in grouping order, with
// the data rows under the innermost groups. A group row shows in the first
// column "caption : value (count)" and, in each column that has a group
// summary, that summary over the group's rows (the group footer).
// Rebuilt whenever the flat model changes.
class GridGroupModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    using ValueFormatter = std::function<QString(int column, const Variant &value)>;

    explicit GridGroupModel(QObject *parent = nullptr);
    ~GridGroupModel() override;

    void setFlatModel(QAbstractItemModel *flat);
    QAbstractItemModel *flatModel() const { return m_flat; }
    // How totals are written (the column's own format); plain text without.
    void setValueFormatter(ValueFormatter formatter);
    void setGroupColumns(const QList<int> &columns);
    const QList<int> &groupColumns() const { return m_groupColumns; }
    void setGroupSummary(int column, SummaryKind kind);
    SummaryKind groupSummary(int column) const { return m_summaries.value(column, SummaryKind::None); }
    // A second total shown after the first in the group rows ("12,00 ; 3").
    void setSecondGroupSummary(int column, SummaryKind kind);
    SummaryKind secondGroupSummary(int column) const { return m_second.value(column, SummaryKind::None); }
    const QHash<int, SummaryKind> &groupSummaries() const { return m_summaries; }

    bool isGroupRow(const QModelIndex &index) const;
    // A line under each group's rows showing the group's totals in their
    // columns (the group footer), when switched on.
    void setGroupFooterRows(bool visible);
    bool groupFooterRows() const { return m_footerRows; }
    bool isGroupFooterRow(const QModelIndex &index) const;
    // Row of the flat model behind a data row; -1 for a group row.
    int flatRow(const QModelIndex &index) const;
    // The group summary of `column` for a group row (Null otherwise).
    Variant groupValue(const QModelIndex &groupIndex, int column) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A data row's cell is written through the flat model (a check box
    // ticked in a grouped grid); group and footer rows take nothing.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    struct Node;
    void rebuild();
    void build(Node *node, const std::vector<int> &rows, int level);
    void addFooter(Node *node, int level);
    Node *nodeOf(const QModelIndex &index) const;

    QPointer<QAbstractItemModel> m_flat;
    QList<int> m_groupColumns;
    QHash<int, SummaryKind> m_summaries;
    QHash<int, SummaryKind> m_second;
    std::unique_ptr<Node> m_root;
    ValueFormatter m_formatter;
    bool m_footerRows = false;
};

} // namespace zelmo::ui
