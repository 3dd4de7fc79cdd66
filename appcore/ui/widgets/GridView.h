#pragma once

#include "appcore/data/RowSource.h"
// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/data/Summary.h"
#include "appcore/ui/widgets/DraggedRows.h"
#endif
#include "appcore/ui/widgets/GridFilterModel.h"
#include "appcore/ui/widgets/GridGroupModel.h"
#include "appcore/ui/widgets/GridModel.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QSettings;
class QTimer;
class QTreeView;
class QMimeData;

namespace zelmo
{
class Dataset;
}

namespace zelmo::ui
{

class HeaderStrip;
class HeaderFilterTags;
class GroupByBox;
class GridItemDelegate;

// The filters of a grid by field name (lower case): the filter row's texts
// and the column value filters. Kept by name so that they survive a new
// result whose columns come in another order.
struct GridFilterCriteria {
    QHash<QString, QString> texts;
    QHash<QString, QSet<QString>> values;
    QHash<QString, GridFilterModel::FilterOperator> operators; // other than "contains"
    bool isEmpty() const { return texts.isEmpty() && values.isEmpty() && operators.isEmpty(); }
};

// The data grid of every window: a row source shown through GridModel,
// filtered and sorted by GridFilterModel and, when grouped, GridGroupModel;
// a filter row above the header, a footer with totals below, column value
// filters from the header's menu, several rows selectable and draggable to
// other windows, and a layout that can be stored per user.
class GridView : public QWidget
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    // Over a Dataset, the grid's focused row and the dataset's current row
    // follow each other (moving off a pending row posts it).
    void setSource(RowSource *source);
    RowSource *source() const;
    GridModel *gridModel() const { return m_model; }
    GridFilterModel *filterModel() const { return m_filter; }
    QTreeView *view() const { return m_view; }

    void setReadOnly(bool readOnly);
    void setMultiSelect(bool multi);
    void setDragEnabled(bool enabled);
    // In-place drop-down editors change on the mouse wheel only with Ctrl.
    void setEditorWheelNeedsCtrl(bool needsCtrl);
    // Several rows selectable through check boxes: one at the start of each
    // data and group row (a group's selects its rows) and one over the
    // header that selects or clears every row.
    void setCheckBoxSelection(bool on);
    bool checkBoxSelection() const { return m_checkBoxes; }
    // What a click on a row's check box does (also for tests).
    void toggleCheckBox(const QModelIndex &viewIndex);

    // Columns are named by field; unknown names are ignored.
    void setColumnHidden(const QString &field, bool hidden);
    bool isColumnHidden(const QString &field) const;
    void setColumnWidth(const QString &field, int width);
    int columnWidth(const QString &field) const;
    // Model columns of the visible columns, in view order.
    QList<int> visibleColumns() const;
    // Moves a column to a view position.
    void moveColumn(const QString &field, int visualIndex);

    void sortBy(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    QString sortField() const;
    Qt::SortOrder sortOrder() const;

    void setFilterRowVisible(bool visible);
    // What is typed in the filter row applies this long after the last
    // keystroke (0, the default: at once).
    void setFilterDelay(int milliseconds);
    bool isFilterRowVisible() const;
    // The tooltip of the filter row.
    void setFilterRowHint(const QString &hint);
    void setFilterText(const QString &field, const QString &text);
    void setColumnValueFilter(const QString &field, const QSet<QString> &values);
    // The filter row's operator of a column (a right click on its cell offers them).
    void setFilterOperator(const QString &field, GridFilterModel::FilterOperator op);
    // Filter buttons on the header as smart tags: one on the hovered
    // section and one on the focused column's, each opening the column's
    // value list.
    void setHeaderFilterTags(bool on);
    HeaderFilterTags *headerFilterTags() const { return m_filterTags; }
    // Each data cell's tooltip repeats its text.
    void setCellHints(bool on);
    // While grouped, the group rows of the top shown row stay at the top of
    // the grid when their own row scrolled out of sight.
    void setFixedGroupRows(bool on);
    // The texts of the group rows kept at the top (outermost first).
    QStringList fixedGroupTexts() const;
    void clearFilters();
    GridFilterCriteria filterCriteria() const;
    // Replaces every filter; names the grid lacks are ignored.
    void setFilterCriteria(const GridFilterCriteria &criteria);

    void setFooterVisible(bool visible);
    bool isFooterVisible() const;
    void setFooterSummary(const QString &field, SummaryKind kind);
    SummaryKind footerSummary(const QString &field) const;
    // The footer total of a column over the rows that pass the filter.
    Variant footerValue(const QString &field) const;
    QString footerText(const QString &field) const;

    void setGroupColumns(const QStringList &fields);
    QStringList groupColumns() const;
    void setGroupSummary(const QString &field, SummaryKind kind);
    SummaryKind groupSummary(const QString &field) const;
    // A second total after the first in the group rows (a sum and a count).
    void setSecondGroupSummary(const QString &field, SummaryKind kind);
    GridGroupModel *groupModel() const { return m_group; }
    // A footer line under every group with the group totals.
    void setGroupFootersVisible(bool visible);
    bool groupFootersVisible() const;
    // The strip above the grid that shows and changes the grouping.
    void setGroupByBoxVisible(bool visible);
    bool isGroupByBoxVisible() const;

    // Rows shown after filtering, as source rows in view order (groups
    // flattened in their order).
    int visibleRowCount() const;
    int visibleSourceRow(int visibleRow) const;
    QList<int> visibleSourceRows() const;

    int focusedSourceRow() const;
    void focusSourceRow(int sourceRow);
    // Selected source rows in view order; empty when nothing is selected.
    QList<int> selectedSourceRows() const;
    void selectSourceRows(const QList<int> &sourceRows);
    // Rows a drag carries: the selected rows, or else the focused one.
    QList<int> dragSourceRows() const;
    DraggedRows draggedRows() const;
    QMimeData *dragMimeData() const;

    // Stores column order, widths, visibility, sort, grouping, footer and
    // group totals and the filter row's visibility ("ViewFilterBox") under
    // `key` (a registry-style key, see settingsGroupForKey).
    void saveLayout(QSettings &settings, const QString &key) const;
    void saveLayout(const QString &key) const;
    // Puts a stored layout back; columns the store lacks keep their
    // settings, stored columns the grid lacks are ignored. False when
    // nothing was stored under `key`.
    bool restoreLayout(QSettings &settings, const QString &key);
    bool restoreLayout(const QString &key);

    // Replaces the grid's own header menu (column, global position; column
    // -1 beside the sections).
    using MenuHandler = std::function<void(int column, const QPoint &globalPos)>;
    void setHeaderMenuHandler(MenuHandler handler) { m_headerMenu = std::move(handler); }

signals:
    void currentSourceRowChanged(int sourceRow);
    // A right click on a footer cell; `column` is the model column.
    void footerMenuRequested(int column, const QPoint &globalPos);
    // A right click on a cell of a group footer line; `column` is the model column.
    void groupFooterMenuRequested(int column, const QPoint &globalPos);
    // A double click on a data cell (never on headers or group rows).
    void cellDoubleClicked(int sourceRow, int column);

private:
    int sourceRowOf(const QModelIndex &viewIndex) const;
    QModelIndex viewIndexOfSourceRow(int sourceRow) const;
    void collectRows(const QModelIndex &parent, QList<int> &rows) const;
    void rebuildStrips();
    void scheduleFooterUpdate();
    void updateFooterTexts();
    void showHeaderMenu(const QPoint &pos);
    void showValueFilterMenu(int column, const QPoint &globalPos);
    void useGrouping(bool grouped);
    void connectSelection();
    void followFocusedRow(int sourceRow);
    void showViewMenu(const QPoint &pos);
    void showFilterOperatorMenu(int column, const QPoint &globalPos);
    void updateFixedGroupRows();
    void keepStateAcrossReset();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void applyPendingFilters();

    GridModel *m_model;
    GridFilterModel *m_filter;
    GridGroupModel *m_group;
    QTreeView *m_view;
    HeaderStrip *m_filterRow;
    HeaderStrip *m_footer;
    GridItemDelegate *m_delegate;
    GroupByBox *m_groupBox;
    QCheckBox *m_headerCheck = nullptr;
    bool m_checkBoxes = false;
    bool m_fixedGroupRows = false;
    QLabel *m_fixedGroups = nullptr;
    HeaderFilterTags *m_filterTags = nullptr;
    int m_pressedSection = -1;
    QPoint m_pressedAt;
    // What a reset of the source keeps, by field name.
    struct KeptState {
        GridFilterCriteria filters;
        QString sortField;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        QStringList groupFields;
        QHash<QString, SummaryKind> footerKinds;
        QHash<QString, SummaryKind> groupKinds;
    };
    KeptState m_kept;
    bool m_keepPending = false;
    QHash<int, SummaryKind> m_footerKinds;
    mutable QHash<int, Variant> m_footerValues;
    mutable bool m_footerDirty = true;
    bool m_footerUpdateQueued = false;
    bool m_dragEnabled = true;
    MenuHandler m_headerMenu;
    QPointer<Dataset> m_dataset;
    int m_filterDelay = 0;
    QTimer *m_filterTimer = nullptr;
    QHash<int, QString> m_pendingFilters;
};

} // namespace zelmo::ui
