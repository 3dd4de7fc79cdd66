#pragma once

#include "appcore/data/Summary.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace zelmo::ui
{

class GridView;

// A grid's columns set up by field name before its dataset is open, and set
// up again each time the dataset reopens (a reopened source resets the
// view's sections): the columns shown, in order, with their captions and
// widths, every other column hidden; footer and group totals; a sort; then the
// user's stored layout, if any. Owned by the grid.
class GridColumnSetup : public QObject
{
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
        int width = 0; // 0: the grid's own
    };

    explicit GridColumnSetup(GridView *grid);

    void setColumns(const QList<Column> &columns);
    void setFooter(const QString &field, SummaryKind kind);
    // The total each group shows when the user groups the rows.
    void setGroupSummary(const QString &field, SummaryKind kind);
    void setSort(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    // A layout the user stored under this key (GridView::saveLayout) goes
    // over the set-up each time it is applied.
    void setLayoutKey(const QString &key);
    // Puts the set-up in place now (done by itself after every reset).
    void apply();

private:
    QPointer<GridView> m_grid;
    QList<Column> m_columns;
    QList<QPair<QString, SummaryKind>> m_footers;
    QList<QPair<QString, SummaryKind>> m_groupSummaries;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_layoutKey;
    bool m_applying = false;
};

} // namespace zelmo::ui
