/*
 * Presents the computed pivot to a tree view, without copying its figures. An index carries a
 * pointer to the pivot's row node, and the column number is split into a column group and a data
 * field when a cell is read. When the pivot signals computed, the model resets itself and takes
 * the visible columns and the number of data fields afresh; until the first such signal it has
 * just the text column. The row root plays two parts: invisible parent of the top groups, and item
 * of the grand total row.
 */
#pragma once

#include "appcore/data/DisplayFormat.h"
#include "appcore/data/PivotModel.h"

#include <QAbstractItemModel>

namespace zelmo::ui
{

using PivotNode = PivotModel::Node;

// Sums of amounts and floats with two decimals and French separators;
// integers (counts, quantities) as they are.
inline QString pivotCellText(const Variant &value)
{
    static const DisplayFormat amounts(QStringLiteral("### ##0.00"));
    switch (value.type()) {
    case Variant::Type::Currency:
    case Variant::Type::Float:
        return amounts.format(value);
    default:
        return value.toString();
    }
}

// The cross table as a tree model: one item per row group, nested by row
// field, the grand total last; one column for the groups' texts, then one
// per shown column group and data field.
class PivotItemModel : public QAbstractItemModel
{
public:
    // The reset makes views drop their indexes, whose node pointers belong to the pivot, before
    // they read the new result.
    explicit PivotItemModel(PivotModel *pivot, QObject *parent) : QAbstractItemModel(parent), m_pivot(pivot)
    {
        connect(pivot, &PivotModel::computed, this, [this] {
            beginResetModel();
            m_columns = m_pivot->visibleColumns();
            m_dataCount = int(m_pivot->areaFields(PivotArea::Data).size());
            endResetModel();
        });
    }

    const PivotNode *nodeOf(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<const PivotNode *>(index.internalPointer()) : nullptr;
    }
    // The grand total is recognised by address: its item is the row root itself.
    bool isGrandTotal(const PivotNode *n) const { return n == &m_pivot->rowRoot(); }
    // Without data fields each column group still gets one column: 3 groups give 3 columns, and
    // with 2 data fields 6.
    int dataColumns() const { return int(m_columns.size()) * std::max(1, m_dataCount); }

    // The row just after the last top group is the grand total, when shown. The const_cast serves
    // createIndex(), which takes a plain void pointer; the model changes no node through it.
    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        const PivotNode &root = m_pivot->rowRoot();
        if (!parent.isValid()) {
            if (row < int(root.children.size()))
                return createIndex(row, column, const_cast<PivotNode *>(root.children[size_t(row)].get()));
            if (row == int(root.children.size()) && showGrandTotalRow())
                return createIndex(row, column, const_cast<PivotNode *>(&root));
            return {};
        }
        const PivotNode *p = nodeOf(parent);
        if (!p || isGrandTotal(p) || row >= int(p->children.size()))
            return {};
        return createIndex(row, column, const_cast<PivotNode *>(p->children[size_t(row)].get()));
    }
    // Groups directly under the root are top-level items, so their parent is the invalid index.
    // For deeper ones, the node's row must be its position among its siblings, or this index would
    // not match the one index() gives.
    QModelIndex parent(const QModelIndex &child) const override
    {
        const PivotNode *n = nodeOf(child);
        if (!n || isGrandTotal(n) || !n->parent || isGrandTotal(n->parent))
            return {};
        return createIndex(n->parent->row, 0, const_cast<PivotNode *>(n->parent));
    }
    int rowCount(const QModelIndex &parent) const override
    {
        if (parent.column() > 0)
            return 0;
        if (!parent.isValid())
            return int(m_pivot->rowRoot().children.size()) + (showGrandTotalRow() ? 1 : 0);
        // The root does have children, but the grand total must report none, or the whole tree
        // would repeat beneath it without end.
        const PivotNode *n = nodeOf(parent);
        return n && !isGrandTotal(n) ? int(n->children.size()) : 0;
    }
    int columnCount(const QModelIndex &) const override { return 1 + dataColumns(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const PivotNode *n = nodeOf(index);
        if (!n)
            return {};
        if (role == Qt::DisplayRole) {
            if (index.column() == 0)
                return isGrandTotal(n) ? QStringLiteral("Total général") : n->text;
            return cellText(*n, index.column());
        }
        if (role == Qt::TextAlignmentRole && index.column() > 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        if (section == 0) {
            QStringList names;
            for (int i : m_pivot->areaFields(PivotArea::Row))
                names << m_pivot->fieldCaption(i);
            return names.join(QStringLiteral(" / "));
        }
        return columnCaption(section);
    }

    // Display text of a cell, empty where there is nothing to show.
    QString cellText(const PivotNode &row, int column) const
    {
        if (m_dataCount == 0 || column < 1)
            return QString();
        // A group's own row holds its subtotal only when totals are shown.
        if (!row.children.empty() && !isGrandTotal(&row) && !m_pivot->showTotals())
            return QString();
        // Column 0 holds the texts, hence the - 1. With 2 data fields, column 4 gives c = 3 / 2 =
        // 1 and d = 3 % 2 = 1: second column group, second data field.
        const int c = (column - 1) / m_dataCount;
        const int d = (column - 1) % m_dataCount;
        if (c >= m_columns.size())
            return QString();
        return pivotCellText(m_pivot->cell(row, *m_columns[c], d));
    }
    // The bare value behind cellText(), with the same column arithmetic. It does not blank the
    // subtotals when totals are off: the caller has to decide that.
    Variant cellValue(const PivotNode &row, int column) const
    {
        if (m_dataCount == 0 || column < 1)
            return Variant::null();
        const int c = (column - 1) / m_dataCount;
        return c < m_columns.size() ? m_pivot->cell(row, *m_columns[c], (column - 1) % m_dataCount)
                                    : Variant::null();
    }
    QString columnCaption(int section) const
    {
        if (section < 1 || m_columns.isEmpty())
            return QString();
        const int c = (section - 1) / std::max(1, m_dataCount);
        const PivotNode *col = m_columns.value(c);
        if (!col)
            return QString();
        QString caption;
        if (col == &m_pivot->columnRoot()) {
            caption = m_pivot->areaFields(PivotArea::Column).isEmpty() ? QString()
                                                                       : QStringLiteral("Total général");
        } else {
            // Climbs from the group to the outermost one, stopping at a negative level: B inside A
            // reads "A / B".
            QStringList path;
            for (const PivotNode *n = col; n && n->level >= 0; n = n->parent)
                path.prepend(n->text);
            caption = path.join(QStringLiteral(" / "));
            // An open group's own column is marked as the total of its parts, as in "A Total".
            if (!col->children.empty() && col->expanded)
                caption += QStringLiteral(" Total");
        }
        const QList<int> data = m_pivot->areaFields(PivotArea::Data);
        if (m_dataCount > 0) {
            const QString field = m_pivot->fieldCaption(data[(section - 1) % m_dataCount]);
            caption = caption.isEmpty() ? field : caption + QStringLiteral(" - ") + field;
        }
        return caption;
    }
    // Whether the root gets a row of its own; rowCount() and index() must agree on it. Without row
    // fields the grand total setting is not consulted, and a pivot with neither data nor column
    // fields has no row.
    bool showGrandTotalRow() const
    {
        // Without row fields the grand total is the only row there is.
        if (m_pivot->areaFields(PivotArea::Row).isEmpty())
            return m_dataCount > 0 || !m_pivot->areaFields(PivotArea::Column).isEmpty();
        return m_pivot->showGrandTotals();
    }

private:
    PivotModel *m_pivot;
    // Not owned: nodes of the pivot's column tree, in display order, as of the last computation.
    QVector<const PivotNode *> m_columns;
    // Taken together with m_columns, so that the division into group and field fits the columns
    // listed.
    int m_dataCount = 0;
};

} // namespace zelmo::ui
