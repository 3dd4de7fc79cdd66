#pragma once

#include "appcore/data/RowSource.h"
// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/data/Summary.h"
#endif

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

namespace zelmo
{

// Where a pivot field stands.
enum class PivotArea { Filter, Row, Column, Data };

// One field of a pivot: a column of the row source placed in an area.
struct PivotField {
    QString name; // the source column (compared without case)
    QString caption;
    PivotArea area = PivotArea::Filter;
    bool visible = true;
    SummaryKind summary = SummaryKind::Sum; // data fields
    QSet<QString> excluded;                 // values whose rows are left out
};

// A cross table over a row source: the rows grouped by the visible row
// fields (a tree), the columns by the visible column fields (a tree), and
// in every cell, for each visible data field, its summary over the rows of
// that row group and column group. Groups of every level are kept, so
// subtotals and grand totals are cells like any other.
class PivotModel : public QObject
{
    Q_OBJECT
public:
    // A group of one axis: the value of its field, its subgroups in order.
    struct Node {
        Variant value;
        QString text;
        int level = -1; // -1 for the root (grand total)
        int id = 0;
        int row = 0;          // position among its parent's children
        bool expanded = true; // column axis; rows follow their view
        Node *parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        QHash<QString, Node *> byText;   // by the texts seen
        QHash<QString, Node *> byFolded; // by lower-case text
        // Row groups: per column group (by its id), one accumulator per data field.
        std::vector<std::vector<SummaryAccumulator>> cells;
    };

    explicit PivotModel(QObject *parent = nullptr);
    ~PivotModel() override;

    void setSource(RowSource *source);
    RowSource *source() const { return m_source; }

    // Fields in their order within each area (the list order).
    const QVector<PivotField> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;
    void addField(const PivotField &field);
    void removeField(int index);
    // Moves a field to `area` at `position` among that area's fields.
    void moveField(int index, PivotArea area, int position = -1);
    void setFieldVisible(int index, bool visible);
    // Leaves out the rows whose value of this field (as text) is among `values`.
    void setFieldExcluded(int index, const QSet<QString> &values);
    // The values a field takes in the source, as texts, in value order.
    QStringList distinctValues(int index) const;
    void setFields(const QVector<PivotField> &fields);
    // The visible fields of an area, in order (indexes into fields()).
    QList<int> areaFields(PivotArea area) const;

    // Makes the fields match the source's columns: fields whose column is
    // gone are removed, new columns come in the filter area (visible when
    // `visible` says so, all when empty); the others keep their place.
    void syncWithSource(const QHash<QString, bool> &visible = {});

    void setShowTotals(bool show);
    bool showTotals() const { return m_showTotals; }
    void setShowGrandTotals(bool show);
    bool showGrandTotals() const { return m_showGrandTotals; }

    // Suspends recomputing while several changes are made.
    void beginUpdate() { ++m_updating; }
    void endUpdate();
    void recompute();

    const Node &rowRoot() const { return *m_rowRoot; }
    const Node &columnRoot() const { return *m_columnRoot; }
    Node &columnRoot() { return *m_columnRoot; }
    // The summary of data field `dataIndex` (among the visible data fields)
    // for a row group and a column group; Null when no row falls there.
    Variant cell(const Node &row, const Node &column, int dataIndex) const;
    // The column groups shown, in order: expanded groups give their
    // subgroups, followed by their subtotal when totals are shown; the grand
    // total last when shown.
    QVector<const Node *> visibleColumns() const;
    // Expands or collapses every column group at `level`.
    void setColumnLevelExpanded(int level, bool expanded);
    QString fieldCaption(int index) const;

signals:
    // The cross table was computed again (fields, source or options changed).
    void computed();
    // The field list changed (areas, order, visibility).
    void fieldsChanged();

private:
    void changed();
    Node *childOf(Node *node, const Variant &value, const QString &text, int &nextId);
    void addColumns(const Node *node, QVector<const Node *> &out) const;

    QPointer<RowSource> m_source;
    QVector<PivotField> m_fields;
    bool m_showTotals = true;
    bool m_showGrandTotals = true;
    int m_updating = 0;
    bool m_dirty = false;
    std::unique_ptr<Node> m_rowRoot;
    std::unique_ptr<Node> m_columnRoot;
    int m_dataCount = 0;
    QHash<int, bool> m_collapsedColumnLevels;
};

QString pivotAreaName(PivotArea area);

} // namespace zelmo
