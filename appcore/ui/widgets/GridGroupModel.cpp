/*
 * Presents a flat model as a tree of groups with totals. rebuild() makes the whole tree anew:
 * build() splits the rows by one group column per level, computes each group's totals and ends in
 * leaves that hold only a flat row number. data(), flags() and setData() pass leaves on to the
 * flat model and answer for groups and footers themselves. Each index carries a Node pointer, so a
 * rebuild makes all earlier indexes invalid.
 */
#include "appcore/ui/widgets/GridGroupModel.h"

#include "appcore/data/VariantOrder.h"
#include "appcore/ui/widgets/GridModel.h"

#include <QFont>

#include <algorithm>
#include <map>

namespace zelmo::ui
{

// A group (children non-empty or rows non-empty), a data row (flatRow >= 0)
// or a group's footer line (footer, the group's totals in `summaries`).
struct GridGroupModel::Node {
    // Not owning: the parent owns its children through the vector below. Null only in m_root.
    Node *parent = nullptr;
    bool footer = false;
    // Saves parent() a search for the row; it stays right because children are only appended.
    int indexInParent = 0;
    // -1 for groups, footers and the root.
    int flatRow = -1;
    QString text;
    int count = 0;
    QHash<int, Variant> summaries;
    QHash<int, Variant> second;
    std::vector<std::unique_ptr<Node>> children;
};

GridGroupModel::GridGroupModel(QObject *parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>())
{
}

GridGroupModel::~GridGroupModel() = default;

void GridGroupModel::setFlatModel(QAbstractItemModel *flat)
{
    if (m_flat)
        disconnect(m_flat, nullptr, this, nullptr);
    m_flat = flat;
    if (flat) {
        // A change in rows, order or values can move rows between groups, so each one rebuilds the
        // whole tree rather than patching it.
        connect(flat, &QAbstractItemModel::modelReset, this, &GridGroupModel::rebuild);
        connect(flat, &QAbstractItemModel::layoutChanged, this, &GridGroupModel::rebuild);
        connect(flat, &QAbstractItemModel::rowsInserted, this, &GridGroupModel::rebuild);
        connect(flat, &QAbstractItemModel::rowsRemoved, this, &GridGroupModel::rebuild);
        connect(flat, &QAbstractItemModel::dataChanged, this, &GridGroupModel::rebuild);
        connect(flat, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }
    rebuild();
}

void GridGroupModel::setValueFormatter(ValueFormatter formatter)
{
    // Nodes keep raw totals and data() formats them on request, so no rebuild is needed here.
    m_formatter = std::move(formatter);
}

void GridGroupModel::setGroupColumns(const QList<int> &columns)
{
    m_groupColumns = columns;
    rebuild();
}

void GridGroupModel::setGroupSummary(int column, SummaryKind kind)
{
    if (kind == SummaryKind::None)
        m_summaries.remove(column);
    else
        m_summaries.insert(column, kind);
    rebuild();
}

void GridGroupModel::setGroupFooterRows(bool visible)
{
    if (m_footerRows == visible)
        return;
    m_footerRows = visible;
    rebuild();
}

void GridGroupModel::setSecondGroupSummary(int column, SummaryKind kind)
{
    if (kind == SummaryKind::None)
        m_second.remove(column);
    else
        m_second.insert(column, kind);
    rebuild();
}

void GridGroupModel::rebuild()
{
    // The reset has to open before m_root is replaced, because that frees the nodes which the
    // view's indexes point to.
    beginResetModel();
    m_root = std::make_unique<Node>();
    if (m_flat) {
        std::vector<int> rows(size_t(m_flat->rowCount()));
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = int(i);
        build(m_root.get(), rows, 0);
    }
    endResetModel();
}

// Recursive: node receives the flat rows that belong to it, and level says which group column
// splits them next. With city values B, A, B in rows 0 to 2, level 0 yields group A with row 1 and
// group B with rows 0 and 2, each built at level 1.
void GridGroupModel::build(Node *node, const std::vector<int> &rows, int level)
{
    node->count = int(rows.size());
    // Every total is accumulated from the data rows themselves, not from the totals of subgroups,
    // so it holds for kinds that cannot be combined from partial results.
    for (auto it = m_summaries.cbegin(); it != m_summaries.cend(); ++it) {
        SummaryAccumulator acc(it.value());
        for (int r : rows)
            acc.add(m_flat->index(r, it.key()).data(GridModel::TotalValueRole).value<Variant>());
        node->summaries.insert(it.key(), acc.result());
    }
    for (auto it = m_second.cbegin(); it != m_second.cend(); ++it) {
        SummaryAccumulator acc(it.value());
        for (int r : rows)
            acc.add(m_flat->index(r, it.key()).data(GridModel::TotalValueRole).value<Variant>());
        node->second.insert(it.key(), acc.result());
    }
    // Past the last group column come the leaves. With no group columns this is true at level 0,
    // and the root lists all rows flat.
    if (level >= m_groupColumns.size()) {
        for (int r : rows) {
            auto leaf = std::make_unique<Node>();
            leaf->parent = node;
            leaf->indexInParent = int(node->children.size());
            leaf->flatRow = r;
            node->children.push_back(std::move(leaf));
        }
        addFooter(node, level);
        return;
    }
    const int column = m_groupColumns.at(level);
    // Groups in the order of their raw values, rows keeping the flat order.
    auto less = [](const Variant &a, const Variant &b) { return compareVariants(a, b) < 0; };
    std::map<Variant, std::pair<QString, std::vector<int>>, decltype(less)> groups(less);
    for (int r : rows) {
        const QModelIndex idx = m_flat->index(r, column);
        auto &g = groups[idx.data(GridModel::RawValueRole).value<Variant>()];
        // An empty row list marks a group just created by operator[]; its first row supplies the
        // text for the whole group.
        if (g.second.empty())
            g.first = idx.data(GridModel::TextRole).toString();
        g.second.push_back(r);
    }
    const QString caption = m_flat->headerData(column, Qt::Horizontal).toString();
    for (auto &[key, group] : groups) {
        auto child = std::make_unique<Node>();
        child->parent = node;
        child->indexInParent = int(node->children.size());
        // Must precede the caption, which uses the count that build() sets, as in "City : Paris
        // (3)".
        build(child.get(), group.second, level + 1);
        child->text = QStringLiteral("%1 : %2 (%3)").arg(caption, group.first).arg(child->count);
        node->children.push_back(std::move(child));
    }
    addFooter(node, level);
}

void GridGroupModel::addFooter(Node *node, int level)
{
    if (!m_footerRows || level == 0)
        return;
    auto footer = std::make_unique<Node>();
    footer->parent = node;
    footer->indexInParent = int(node->children.size());
    footer->footer = true;
    // Only the first totals are copied, so the second ones do not appear on a footer.
    footer->summaries = node->summaries;
    node->children.push_back(std::move(footer));
}

GridGroupModel::Node *GridGroupModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the root, which lets rowCount() and index() treat the top level
    // like any other.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

bool GridGroupModel::isGroupRow(const QModelIndex &index) const
{
    return index.isValid() && nodeOf(index)->flatRow < 0 && !nodeOf(index)->footer;
}

bool GridGroupModel::isGroupFooterRow(const QModelIndex &index) const
{
    return index.isValid() && nodeOf(index)->footer;
}

int GridGroupModel::flatRow(const QModelIndex &index) const
{
    return index.isValid() ? nodeOf(index)->flatRow : -1;
}

Variant GridGroupModel::groupValue(const QModelIndex &groupIndex, int column) const
{
    if (!isGroupRow(groupIndex))
        return Variant::null();
    return nodeOf(groupIndex)->summaries.value(column, Variant::null());
}

QModelIndex GridGroupModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    Node *p = nodeOf(parent);
    return createIndex(row, column, p->children.at(size_t(row)).get());
}

QModelIndex GridGroupModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    Node *p = nodeOf(child)->parent;
    if (!p || p == m_root.get())
        return QModelIndex();
    // Parents are given in column 0, matching rowCount(), which reports children for that column
    // only.
    return createIndex(p->indexInParent, 0, p);
}

int GridGroupModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int GridGroupModel::columnCount(const QModelIndex &) const
{
    return m_flat ? m_flat->columnCount() : 0;
}

QVariant GridGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return QVariant();
    const Node *n = nodeOf(index);
    if (n->flatRow >= 0)
        return m_flat->index(n->flatRow, index.column()).data(role);
    // A group's column 0 holds its caption followed by the first total of that column, if there is
    // one, as in "City : Paris (3)  120". Footers have no caption and fall through to the general
    // case.
    if (index.column() == 0 && role == Qt::DisplayRole && !n->footer) {
        const Variant s = n->summaries.value(0, Variant::null());
        if (s.isNull())
            return n->text;
        return n->text + QStringLiteral("  ") + (m_formatter ? m_formatter(0, s) : s.toString());
    }
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(!n->footer);
        f.setItalic(n->footer);
        return f;
    }
    if (role == Qt::DisplayRole || role == GridModel::RawValueRole) {
        const Variant s = n->summaries.value(index.column(), Variant::null());
        if (role == GridModel::RawValueRole)
            return QVariant::fromValue(s);
        const auto text = [this, &index](SummaryKind kind, const Variant &v) {
            // A count is a number of rows, so the column's format, say for amounts or dates, would
            // misrepresent it.
            if (kind == SummaryKind::Count || !m_formatter)
                return v.toString();
            return m_formatter(index.column(), v);
        };
        const Variant second = n->second.value(index.column(), Variant::null());
        if (s.isNull() && second.isNull())
            return QVariant();
        QString shown = s.isNull() ? QString() : text(m_summaries.value(index.column()), s);
        if (!second.isNull())
            shown += (shown.isEmpty() ? QString() : QStringLiteral(" ; ")) +
                     text(m_second.value(index.column()), second);
        return shown;
    }
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant GridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (m_flat && orientation == Qt::Horizontal)
        return m_flat->headerData(section, orientation, role);
    return QAbstractItemModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridGroupModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    const Node *n = nodeOf(index);
    if (n->flatRow >= 0)
        return m_flat->index(n->flatRow, index.column()).flags();
    // Enabled but not selectable, so the user cannot select a total line as if it were a row.
    if (n->footer)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool GridGroupModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !checkIndex(index) || !m_flat)
        return false;
    const Node *n = nodeOf(index);
    if (n->flatRow < 0)
        return false;
    // When the flat model emits dataChanged, rebuild() runs before this returns; the index passed
    // in must not be used afterwards.
    return m_flat->setData(m_flat->index(n->flatRow, index.column()), value, role);
}

} // namespace zelmo::ui
