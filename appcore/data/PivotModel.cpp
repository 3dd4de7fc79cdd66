/*
 * Groups the rows of a source into two trees, one per axis, and accumulates the data fields where
 * their groups meet. Field setters and signals from the source lead to changed(), which marks the
 * table dirty and calls recompute() unless an update is open. recompute() rebuilds both trees from
 * nothing and emits computed(). A column group's id is the index into a row group's cells, so the
 * two trees belong together. Node pointers, such as those from visibleColumns(), last until the
 * next recompute().
 */
#include "appcore/data/PivotModel.h"

#include "appcore/data/VariantOrder.h"

#include <algorithm>
#include <functional>

namespace zelmo
{

namespace
{

// Orders siblings by value, then numbers them. Moving the unique_ptrs leaves the nodes at their
// addresses, so parent links and text indexes stay valid; ids are left alone because cells are
// indexed by them.
void sortTree(PivotModel::Node &node)
{
    std::sort(node.children.begin(), node.children.end(),
              [](const auto &a, const auto &b) { return compareVariants(a->value, b->value) < 0; });
    int row = 0;
    for (auto &c : node.children) {
        c->row = row++;
        sortTree(*c);
    }
}

} // namespace

QString pivotAreaName(PivotArea area)
{
    switch (area) {
    case PivotArea::Filter:
        return QStringLiteral("Filtres");
    case PivotArea::Row:
        return QStringLiteral("Lignes");
    case PivotArea::Column:
        return QStringLiteral("Colonnes");
    case PivotArea::Data:
        return QStringLiteral("Données");
    }
    return QString();
}

PivotModel::PivotModel(QObject *parent)
    : QObject(parent), m_rowRoot(std::make_unique<Node>()), m_columnRoot(std::make_unique<Node>())
{
}

PivotModel::~PivotModel() = default;

void PivotModel::setSource(RowSource *source)
{
    // Without this, the former source would go on triggering recomputation here, and setting the
    // same source twice would double its connections.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &RowSource::sourceReset, this, &PivotModel::changed);
        connect(source, &RowSource::rowsInserted, this, &PivotModel::changed);
        connect(source, &RowSource::rowsRemoved, this, &PivotModel::changed);
        connect(source, &RowSource::rowChanged, this, &PivotModel::changed);
    }
    changed();
}

int PivotModel::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void PivotModel::addField(const PivotField &field)
{
    m_fields.append(field);
    emit fieldsChanged();
    changed();
}

void PivotModel::removeField(int index)
{
    m_fields.removeAt(index);
    emit fieldsChanged();
    changed();
}

// The field is taken out first, so `position` counts the target area without it. With A (Row), B
// (Column), C (Row), moving B to Row at 1 passes A, stops at C and gives A, B, C. Hidden fields
// count too. A negative position, or one past the area's last field, puts it at the end of the
// list.
void PivotModel::moveField(int index, PivotArea area, int position)
{
    PivotField f = m_fields.takeAt(index);
    f.area = area;
    // Position among the fields of the target area, counted in list order.
    int at = m_fields.size();
    int seen = 0;
    for (int i = 0; i < m_fields.size() && position >= 0; ++i) {
        if (m_fields[i].area != area)
            continue;
        if (seen == position) {
            at = i;
            break;
        }
        ++seen;
    }
    m_fields.insert(at, f);
    emit fieldsChanged();
    changed();
}

void PivotModel::setFieldVisible(int index, bool visible)
{
    m_fields[index].visible = visible;
    emit fieldsChanged();
    changed();
}

void PivotModel::setFieldExcluded(int index, const QSet<QString> &values)
{
    m_fields[index].excluded = values;
    emit fieldsChanged();
    changed();
}

// Keyed by text, so equal texts appear once. Sorting the values and not the texts puts the integer
// 2 before 10. The list is empty when there is no source or it lacks the column.
QStringList PivotModel::distinctValues(int index) const
{
    const int f = m_source ? m_source->fieldIndex(m_fields.at(index).name) : -1;
    if (f < 0)
        return {};
    QHash<QString, Variant> seen;
    for (int r = 0; r < m_source->rowCount(); ++r) {
        const Variant v = m_source->value(r, f);
        seen.insert(v.toString(), v);
    }
    QList<Variant> values = seen.values();
    std::sort(values.begin(), values.end(),
              [](const Variant &a, const Variant &b) { return compareVariants(a, b) < 0; });
    QStringList out;
    for (const Variant &v : values)
        out << v.toString();
    return out;
}

void PivotModel::setFields(const QVector<PivotField> &fields)
{
    m_fields = fields;
    emit fieldsChanged();
    changed();
}

QList<int> PivotModel::areaFields(PivotArea area) const
{
    QList<int> out;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].area == area && m_fields[i].visible)
            out << i;
    }
    return out;
}

void PivotModel::syncWithSource(const QHash<QString, bool> &visible)
{
    // The closing endUpdate() recomputes once, unless a caller has an update open; then the
    // outermost one does.
    beginUpdate();
    if (!m_source || m_source->fieldCount() == 0) {
        m_fields.clear();
    } else {
        // Backwards, so that a removal doesn't shift the indexes still to be visited.
        for (int i = m_fields.size() - 1; i >= 0; --i) {
            if (m_source->fieldIndex(m_fields[i].name) < 0)
                m_fields.removeAt(i);
        }
        for (int f = 0; f < m_source->fieldCount(); ++f) {
            const QString name = m_source->field(f).name;
            if (fieldIndex(name) >= 0)
                continue;
            PivotField field;
            field.name = name;
            field.caption = name;
            field.area = PivotArea::Filter;
            // Keys of `visible` must be in lower case, since the name is folded before the lookup.
            field.visible = visible.value(name.toLower(), true);
            m_fields.append(field);
        }
    }
    emit fieldsChanged();
    m_dirty = true;
    endUpdate();
}

// Subtotals are accumulated whatever the flag says. It decides which columns visibleColumns()
// lists, so a signal is enough and nothing is recomputed.
void PivotModel::setShowTotals(bool show)
{
    m_showTotals = show;
    emit computed();
}

void PivotModel::setShowGrandTotals(bool show)
{
    m_showGrandTotals = show;
    emit computed();
}

// Nested updates count down, and the last one recomputes if something changed meanwhile. A call
// without a matching beginUpdate() does nothing.
void PivotModel::endUpdate()
{
    if (m_updating > 0 && --m_updating == 0 && m_dirty)
        recompute();
}

void PivotModel::changed()
{
    m_dirty = true;
    if (m_updating == 0)
        recompute();
}

// Finds or makes the subgroup of `node` for a text. After "Paris", the text "PARIS" misses byText,
// matches "paris" in byFolded and is then stored in byText, so later rows find it at the first
// lookup. `nextId` runs through the whole axis, so ids are unique across levels and parents.
PivotModel::Node *PivotModel::childOf(Node *node, const Variant &value, const QString &text, int &nextId)
{
    const auto exact = node->byText.constFind(text);
    if (exact != node->byText.constEnd())
        return exact.value();
    // Groups ignore case, as the grid's do; the first text seen names the group.
    const QString key = text.toLower();
    if (Node *same = node->byFolded.value(key)) {
        node->byText.insert(text, same);
        return same;
    }
    auto child = std::make_unique<Node>();
    child->value = value;
    child->text = text;
    child->level = node->level + 1;
    child->id = nextId++;
    child->parent = node;
    child->expanded = !m_collapsedColumnLevels.value(child->level, false);
    Node *raw = child.get();
    node->children.push_back(std::move(child));
    node->byText.insert(text, raw);
    node->byFolded.insert(key, raw);
    return raw;
}

void PivotModel::recompute()
{
    m_dirty = false;
    m_rowRoot = std::make_unique<Node>();
    m_columnRoot = std::make_unique<Node>();
    // Column groups are numbered from the grand total (0): a row group's
    // cells are indexed by that number.
    int nextColumn = 1;
    int nextRow = 1;
    const auto sourceFields = [this](PivotArea area) {
        QVector<int> out;
        for (int i : areaFields(area)) {
            const int f = m_source ? m_source->fieldIndex(m_fields[i].name) : -1;
            if (f >= 0)
                out << f;
        }
        return out;
    };
    const QVector<int> rowFields = sourceFields(PivotArea::Row);
    const QVector<int> columnFields = sourceFields(PivotArea::Column);
    const QList<int> dataIndexes = areaFields(PivotArea::Data);
    QVector<int> dataFields;
    std::vector<SummaryAccumulator> blank;
    for (int i : dataIndexes) {
        const int f = m_source ? m_source->fieldIndex(m_fields[i].name) : -1;
        if (f < 0)
            continue;
        dataFields << f;
        blank.emplace_back(m_fields[i].summary);
    }
    m_dataCount = int(dataFields.size());
    // Fields whose values are partly left out, wherever they stand.
    QVector<QPair<int, QSet<QString>>> filters;
    for (const PivotField &field : std::as_const(m_fields)) {
        const int f = m_source ? m_source->fieldIndex(field.name) : -1;
        if (f >= 0 && field.visible && !field.excluded.isEmpty())
            filters.append({f, field.excluded});
    }
    if (m_source) {
        // Slot 0 is the root and slot i + 1 the group of field i, so a path holds the row's group
        // at every level.
        std::vector<Node *> rowPath(size_t(rowFields.size()) + 1);
        std::vector<Node *> columnPath(size_t(columnFields.size()) + 1);
        std::vector<Variant> values(size_t(dataFields.size()));
        const int rows = m_source->rowCount();
        for (int r = 0; r < rows; ++r) {
            bool kept = true;
            for (const auto &[f, excluded] : std::as_const(filters))
                kept = kept && !excluded.contains(m_source->value(r, f).toString());
            if (!kept)
                continue;
            rowPath[0] = m_rowRoot.get();
            for (int i = 0; i < rowFields.size(); ++i) {
                const Variant v = m_source->value(r, rowFields[i]);
                rowPath[size_t(i) + 1] = childOf(rowPath[size_t(i)], v, v.toString(), nextRow);
            }
            columnPath[0] = m_columnRoot.get();
            for (int i = 0; i < columnFields.size(); ++i) {
                const Variant v = m_source->value(r, columnFields[i]);
                columnPath[size_t(i) + 1] = childOf(columnPath[size_t(i)], v, v.toString(), nextColumn);
            }
            if (dataFields.isEmpty())
                continue;
            for (int d = 0; d < dataFields.size(); ++d)
                values[size_t(d)] = m_source->value(r, dataFields[d]);
            // A kept row is added to every pair of its row and column groups: two row fields and
            // one column field give 3 x 2 = 6 cells, subtotals and grand total included. Cells are
            // made on first use, starting as a copy of `blank` with one accumulator per data
            // field.
            for (Node *rn : rowPath) {
                for (Node *cn : columnPath) {
                    if (rn->cells.size() <= size_t(cn->id))
                        rn->cells.resize(size_t(cn->id) + 1);
                    auto &acc = rn->cells[size_t(cn->id)];
                    if (acc.empty())
                        acc = blank;
                    for (size_t d = 0; d < values.size(); ++d)
                        acc[d].add(values[d]);
                }
            }
        }
    }
    sortTree(*m_rowRoot);
    sortTree(*m_columnRoot);
    emit computed();
}

// `cells` reaches as far as the highest column id met in that row group, so a missing slot, like
// an empty one, means nothing was accumulated there.
Variant PivotModel::cell(const Node &row, const Node &column, int dataIndex) const
{
    if (size_t(column.id) >= row.cells.size())
        return Variant::null();
    const auto &acc = row.cells[size_t(column.id)];
    if (dataIndex < 0 || size_t(dataIndex) >= acc.size())
        return Variant::null();
    return acc[size_t(dataIndex)].result();
}

// Depth first, subgroups ahead of their subtotal: an expanded 2024 holding Q1 and Q2 gives Q1, Q2,
// 2024 with totals shown and Q1, Q2 without. A collapsed group is listed itself in both cases.
void PivotModel::addColumns(const Node *node, QVector<const Node *> &out) const
{
    for (const auto &child : node->children) {
        if (child->children.empty() || !child->expanded) {
            out << child.get();
            continue;
        }
        addColumns(child.get(), out);
        if (m_showTotals)
            out << child.get();
    }
}

QVector<const PivotModel::Node *> PivotModel::visibleColumns() const
{
    QVector<const Node *> out;
    addColumns(m_columnRoot.get(), out);
    // With no column groups the grand total is listed even when hidden, so the result has at least
    // one column.
    if (m_showGrandTotals || out.isEmpty())
        out << m_columnRoot.get();
    return out;
}

// Level 0 is the first column field. The choice is applied to the present groups and remembered
// for those childOf() makes later. Accumulated cells stay valid, so computed() is emitted without
// recomputing.
void PivotModel::setColumnLevelExpanded(int level, bool expanded)
{
    m_collapsedColumnLevels[level] = !expanded;
    std::function<void(Node &)> walk = [&](Node &n) {
        if (n.level == level)
            n.expanded = expanded;
        for (auto &c : n.children)
            walk(*c);
    };
    walk(*m_columnRoot);
    emit computed();
}

QString PivotModel::fieldCaption(int index) const
{
    const PivotField &f = m_fields.at(index);
    return f.caption.isEmpty() ? f.name : f.caption;
}

} // namespace zelmo
