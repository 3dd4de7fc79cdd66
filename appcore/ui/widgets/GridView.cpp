/*
 * Shows the rows of a RowSource in a tree view with filters, sorting, grouping, totals and stored
 * layouts. Rows pass from m_model through m_filter to m_view, with m_group in between while
 * grouped; sourceRowOf() and viewIndexOfSourceRow() translate between view indexes and source
 * rows. With a Dataset as source, focus travels both ways until both sides agree. Callers name
 * columns by field, while the models use numbers that a reset can change, so
 * keepStateAcrossReset() records settings by name and rebuildStrips() applies them again. Footer
 * totals are marked stale on changes and computed when read.
 */
#include "appcore/ui/widgets/GridView.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/db/DbError.h"
#include "appcore/ui/widgets/GridItemDelegate.h"
#include "appcore/ui/widgets/GroupByBox.h"
#include "appcore/ui/widgets/HeaderFilterTags.h"
#include "appcore/ui/widgets/HeaderStrip.h"
#include "appcore/ui/widgets/UserSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <utility>

namespace zelmo::ui
{

namespace
{

// The tree view of the grid; a drag carries the grid's rows as DraggedRows.
class GridTreeView final : public QTreeView
{
public:
    // The grid is still running its own constructor when it creates this view, so the pointer is
    // just stored here and must not be called through yet.
    GridTreeView(GridView *grid, QWidget *parent) : QTreeView(parent), m_grid(grid) {}

protected:
    // A group row's caption ("Distributeur : Believe (43)") runs on over
    // the cells after its own that show nothing, instead of being cut to
    // its column's width.
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override
    {
        // The normal row is painted first; the wider caption is then painted over it.
        QTreeView::drawRow(painter, option, index);
        if (model() != m_grid->groupModel() || !m_grid->groupModel()->isGroupRow(index))
            return;
        const QHeaderView *h = header();
        const int caption = 0;
        if (h->isSectionHidden(caption))
            return;
        const QModelIndex cell = index.siblingAtColumn(caption);
        QRect r = visualRect(cell);
        // Goes through the columns in their order on screen, which can differ from the logical
        // order after a move. Hidden columns are skipped and the first cell with text ends the
        // run, so a total shown in the group row stays readable.
        for (int v = h->visualIndex(caption) + 1; v < h->count(); ++v) {
            const int c = h->logicalIndex(v);
            if (h->isSectionHidden(c))
                continue;
            if (!index.siblingAtColumn(c).data(Qt::DisplayRole).toString().isEmpty())
                break;
            // The right edge of a QRect is inclusive, hence the -1. With the caption at 0 to 99
            // and two empty columns of 80 after it, the edge goes to 179 and then 259, for a width
            // of 260.
            r.setRight(h->sectionViewportPosition(c) + h->sectionSize(c) - 1);
        }
        // No empty neighbour was found, so the row as already painted stands.
        if (r.width() <= visualRect(cell).width())
            return;
        QStyleOptionViewItem opt = option;
        opt.rect = r;
        // The selection state is taken from the selection model for the caption cell, and hovering
        // is left out, so the whole widened area gets one look.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
        if (selectionModel() && selectionModel()->isSelected(cell))
            opt.state |= QStyle::State_Selected;
        // The row background goes down first to cover the cut caption; without it the two texts
        // would overlap.
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
        itemDelegateForIndex(cell)->paint(painter, opt, cell);
    }

    void startDrag(Qt::DropActions) override
    {
        // Nothing to carry, for example when a group row has the focus and no data row is
        // selected.
        if (m_grid->dragSourceRows().isEmpty())
            return;
        auto *drag = new QDrag(this);
        // The QDrag takes ownership of the mime data.
        drag->setMimeData(m_grid->dragMimeData());
        // Copy and link are offered but not move, so a drop target cannot ask for the rows to be
        // taken out of the grid.
        drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    }

private:
    GridView *m_grid;
};

// Names of the stored settings, written by saveLayout() and looked up by restoreLayout(). Renaming
// one makes layouts already stored lose that part.
const QString kColumns = QStringLiteral("columns");
const QString kWidths = QStringLiteral("widths");
const QString kHidden = QStringLiteral("hidden");
const QString kSortColumn = QStringLiteral("sortColumn");
const QString kSortOrder = QStringLiteral("sortOrder");
const QString kGroupColumns = QStringLiteral("groupColumns");
const QString kFooter = QStringLiteral("footer");
const QString kFooterVisible = QStringLiteral("footerVisible");
const QString kGroupFooter = QStringLiteral("groupFooter");
const QString kFilterBox = QStringLiteral("ViewFilterBox");
const QString kGroupFooterVisible = QStringLiteral("groupFooterVisible");
const QString kGroupByBox = QStringLiteral("groupByBox");

} // namespace

// Builds the chain of models first, then the view and the widgets around it, and connects the
// signals last. m_group is created here but gets its rows from useGrouping(), so a new grid starts
// flat.
GridView::GridView(QWidget *parent)
    : QWidget(parent), m_model(new GridModel(this)), m_filter(new GridFilterModel(this)),
      m_group(new GridGroupModel(this)), m_view(new GridTreeView(this, this))
{
    m_filter->setSourceModel(m_model);
    // m_group gets its value texts from m_model, so group captions are formatted like the cells.
    m_group->setValueFormatter(
        [this](int column, const Variant &v) { return m_model->formatValue(column, v); });
    m_view->setModel(m_filter);
    m_delegate = new GridItemDelegate(m_model, m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSortingEnabled(true);
    // Turning sorting on makes the view sort at once by the header's indicator; column -1 brings
    // back the source's own order.
    m_view->sortByColumn(-1, Qt::AscendingOrder);
    m_view->setDragEnabled(true);
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->header()->setSectionsMovable(true);
    m_view->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Leaves the last column at the width it was given instead of stretching it, so the widths
    // that saveLayout() writes are the chosen ones.
    m_view->header()->setStretchLastSection(false);

    m_filterRow = new HeaderStrip(HeaderStrip::Kind::Editors, m_view->header(), m_view, this);
    m_footer = new HeaderStrip(HeaderStrip::Kind::Labels, m_view->header(), m_view, this);
    m_filterRow->hide();
    m_footer->hide();
    m_groupBox = new GroupByBox(this, this);
    m_groupBox->hide();
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events reach the header's viewport, not the header itself, so the filter that watches
    // for header drags has to sit there.
    m_view->header()->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // From top to bottom: group-by box, filter row, rows, totals. setFixedGroupRows() later finds
    // its place by looking up the view in this layout.
    layout->addWidget(m_groupBox);
    layout->addWidget(m_filterRow);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    connect(m_filterRow, &HeaderStrip::textEdited, this, [this](int column, const QString &text) {
        // With no delay each edit filters at once.
        if (m_filterDelay <= 0) {
            m_filter->setFilterText(column, text);
            return;
        }
        // Keyed by column, so a later text for the same column replaces the earlier one and edits
        // in several columns wait together.
        m_pendingFilters.insert(column, text);
        if (!m_filterTimer) {
            m_filterTimer = new QTimer(this);
            m_filterTimer->setSingleShot(true);
            connect(m_filterTimer, &QTimer::timeout, this, &GridView::applyPendingFilters);
        }
        // Starting a running timer again restarts it: with a delay of 300 ms and keys at 0, 200
        // and 400 ms, the filter runs once, at 700 ms.
        m_filterTimer->start(m_filterDelay);
    });
    connect(m_filterRow, &HeaderStrip::menuRequested, this, &GridView::showFilterOperatorMenu);
    connect(m_filterRow, &HeaderStrip::valueListRequested, this, &GridView::showValueFilterMenu);
    connect(m_view->header(), &QHeaderView::customContextMenuRequested, this, &GridView::showHeaderMenu);
    connect(m_footer, &HeaderStrip::menuRequested, this, &GridView::footerMenuRequested);
    // The two reset signals form a pair: before the reset the old field names can still be read,
    // after it the new columns exist.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &GridView::keepStateAcrossReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &GridView::rebuildStrips);
    connect(m_view, &QWidget::customContextMenuRequested, this, &GridView::showViewMenu);
    // A change in the filtered rows can change a total, so these signals all mark the footer
    // stale; bursts of them are merged in scheduleFooterUpdate().
    connect(m_filter, &QAbstractItemModel::modelReset, this, &GridView::scheduleFooterUpdate);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &GridView::scheduleFooterUpdate);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &GridView::scheduleFooterUpdate);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &GridView::scheduleFooterUpdate);
    connect(m_filter, &QAbstractItemModel::dataChanged, this, &GridView::scheduleFooterUpdate);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = sourceRowOf(index);
        // Group rows and group footers have no source row (-1), so a double click on them is not
        // reported.
        if (row >= 0)
            emit cellDoubleClicked(row, index.column());
    });
    connectSelection();
    rebuildStrips();
}

GridView::~GridView() = default;

// Attaches to the view's present selection model. QTreeView gets a new one with each setModel(),
// so this has to run again after a model switch or the grid stops noticing focus changes.
void GridView::connectSelection()
{
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // The tags follow the current column, which can change within one row; that is why
                // this uses currentChanged and the row handling below does not.
                if (m_filterTags)
                    m_filterTags->setCurrentSection(current.isValid() ? current.column() : -1);
            });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                const int row = sourceRowOf(current);
                // The dataset is moved before the signal goes out, so listeners normally find it
                // on the new row already. A group row is reported as -1.
                followFocusedRow(row);
                emit currentSourceRowChanged(row);
            });
}

// Attaches the rows to show. A source that is not a Dataset works too, but has no current row to
// share with the grid.
void GridView::setSource(RowSource *source)
{
    // Without this, the old dataset would go on moving the focus in a grid that shows other rows.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = qobject_cast<Dataset *>(source);
    m_model->setSource(source);
    if (!m_dataset)
        return;
    // The grid and its dataset share one current row, as in every data-aware grid.
    connect(m_dataset, &Dataset::currentRowChanged, this, [this](int row) {
        // The comparison stops the echo: focusing the row calls followFocusedRow(), which finds
        // the dataset already there and returns.
        if (row >= 0 && focusedSourceRow() != row)
            focusSourceRow(row);
    });
    // The dataset may have a current row from before it was attached, for which no signal will
    // come.
    if (m_dataset->currentRow() >= 0)
        focusSourceRow(m_dataset->currentRow());
}

// Moves the dataset to the row focused in the grid. Focus on a group row (-1) leaves the dataset
// where it is, as does a row that is current already.
void GridView::followFocusedRow(int sourceRow)
{
    if (!m_dataset || sourceRow < 0 || sourceRow == m_dataset->currentRow())
        return;
    try {
        m_dataset->setCurrentRow(sourceRow);
    } catch (const std::exception &e) {
        // The pending row could not be posted: it stays current.
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Save, e), MessageKind::Error);
        // Done from the event loop, because the selection model is still announcing the change
        // that led here. The dataset is tested again since it may be gone by then. The refocused
        // row equals the dataset's current one, so this does not try to post a second time.
        QTimer::singleShot(0, this, [this] {
            if (m_dataset && m_dataset->currentRow() >= 0)
                focusSourceRow(m_dataset->currentRow());
        });
    }
}

RowSource *GridView::source() const
{
    return m_model->source();
}

void GridView::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
}

void GridView::setMultiSelect(bool multi)
{
    m_view->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                                   : QAbstractItemView::SingleSelection);
}

void GridView::setEditorWheelNeedsCtrl(bool needsCtrl)
{
    // Asks the view for its delegate; if another kind has been installed there, the call does
    // nothing.
    if (auto *delegate = qobject_cast<GridItemDelegate *>(m_view->itemDelegate()))
        delegate->setWheelNeedsCtrl(needsCtrl);
}

void GridView::setDragEnabled(bool enabled)
{
    m_dragEnabled = enabled;
    m_view->setDragEnabled(enabled);
}

// Records filters, sorting, grouping and totals by field name, just before m_model changes its
// columns. If a column moves from position 2 to 5 in the reset, its settings still find it.
void GridView::keepStateAcrossReset()
{
    // Without columns there are no names to record, and rebuildStrips() is not told to restore
    // anything.
    if (m_model->columnCount() == 0)
        return;
    m_kept.filters = filterCriteria();
    // An empty name stands for "not sorted" and is tested for when the state is applied again.
    m_kept.sortField = m_filter->sortColumn() >= 0 ? sortField() : QString();
    m_kept.sortOrder = sortOrder();
    m_kept.groupFields = groupColumns();
    m_kept.footerKinds.clear();
    for (auto it = m_footerKinds.cbegin(); it != m_footerKinds.cend(); ++it)
        m_kept.footerKinds.insert(m_model->fieldName(it.key()), it.value());
    m_kept.groupKinds.clear();
    for (auto it = m_group->groupSummaries().cbegin(); it != m_group->groupSummaries().cend(); ++it)
        m_kept.groupKinds.insert(m_model->fieldName(it.key()), it.value());
    m_keepPending = true;
}

// Lets rows be selected by check boxes. The boxes have no state of their own: they stand for the
// view's selection, so selectedSourceRows() works the same way in both modes.
void GridView::setCheckBoxSelection(bool on)
{
    m_checkBoxes = on;
    m_delegate->setSelectionCheckBoxes(on ? m_view : nullptr);
    // The header box and the event filter are made once, on first use. Switching off hides the
    // box, and eventFilter() then ignores the viewport because of m_checkBoxes.
    if (on && !m_headerCheck) {
        m_headerCheck = new QCheckBox(m_view->header());
        m_headerCheck->setObjectName(QStringLiteral("HeaderCheck"));
        m_headerCheck->setToolTip(QStringLiteral("Tout sélectionner"));
        // Centred vertically and kept from going above the header: height 24 with a box of 16
        // gives 4, height 10 gives 0.
        m_headerCheck->move(
            3, std::max(0, (m_view->header()->height() - m_headerCheck->sizeHint().height()) / 2));
        // clicked reports the user's own action; setting the box from code does not emit it and so
        // leaves the selection alone.
        connect(m_headerCheck, &QCheckBox::clicked, this, [this](bool checked) {
            if (checked)
                m_view->selectAll();
            else
                m_view->selectionModel()->clearSelection();
        });
        m_view->viewport()->installEventFilter(this);
    }
    if (m_headerCheck)
        m_headerCheck->setVisible(on);
    m_view->viewport()->update();
}

// Reverses the selection of one row, or of a group with everything below it. Other rows keep their
// state, because the flags do not include Clear.
void GridView::toggleCheckBox(const QModelIndex &viewIndex)
{
    if (!viewIndex.isValid())
        return;
    QItemSelectionModel *sel = m_view->selectionModel();
    const QModelIndex first = viewIndex.siblingAtColumn(0);
    // The clicked row alone decides the direction, so under an unselected group the rows that are
    // already selected simply stay selected.
    const bool select = !sel->isRowSelected(first.row(), first.parent());
    const auto flag =
        (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
    // A group's box takes its rows along, nested groups included.
    QItemSelection selection;
    // A work list instead of recursion: each entry selects itself and its direct children as one
    // range, and children with rows of their own are queued. A group with two subgroups of three
    // rows gives 1 + 2 + 6 = 9 rows; a plain row gives just itself.
    QList<QModelIndex> pending{first};
    while (!pending.isEmpty()) {
        const QModelIndex idx = pending.takeLast();
        selection.select(idx, idx);
        const QAbstractItemModel *model = idx.model();
        const int rows = model->rowCount(idx);
        if (rows > 0) {
            selection.select(model->index(0, 0, idx), model->index(rows - 1, 0, idx));
            for (int r = 0; r < rows; ++r) {
                const QModelIndex child = model->index(r, 0, idx);
                if (model->rowCount(child) > 0)
                    pending << child;
            }
        }
    }
    // One call for the whole set, so the view and its listeners handle a single selection change.
    sel->select(selection, flag);
}

// Runs after each model reset and once from the constructor. It first puts back the settings kept
// by name, if any, then fits both strips to the new columns.
void GridView::rebuildStrips()
{
    if (m_keepPending) {
        // The flag and the state are taken away before the setters run, so a further call does not
        // apply the same state twice.
        m_keepPending = false;
        const KeptState kept = std::exchange(m_kept, KeptState());
        // The old positions mean nothing to the new columns.
        m_footerKinds.clear();
        // keys() gives a separate list, so removing summaries inside the loop does not disturb it.
        for (int c : m_group->groupSummaries().keys())
            m_group->setGroupSummary(c, SummaryKind::None);
        // Fields that are gone after the reset are ignored by these setters, so their settings
        // drop out without an error.
        setFilterCriteria(kept.filters);
        for (auto it = kept.footerKinds.cbegin(); it != kept.footerKinds.cend(); ++it)
            setFooterSummary(it.key(), it.value());
        for (auto it = kept.groupKinds.cbegin(); it != kept.groupKinds.cend(); ++it)
            setGroupSummary(it.key(), it.value());
        setGroupColumns(kept.groupFields);
        // Sorting comes last because setGroupColumns() can switch the view's sorting back on,
        // which sorts by the header's indicator. The field is checked first, since sortBy() would
        // turn an unknown name into column -1 and clear the sort.
        if (!kept.sortField.isEmpty() && m_model->columnOf(kept.sortField) >= 0)
            sortBy(kept.sortField, kept.sortOrder);
    }
    const int n = m_model->columnCount();
    m_filterRow->setColumnCount(n);
    m_footer->setColumnCount(n);
    // The editors take their text from the filter, so what they show and what is applied agree for
    // the new set of columns.
    for (int c = 0; c < n; ++c)
        m_filterRow->setText(c, m_filter->filterText(c));
    scheduleFooterUpdate();
}

// ---- columns

void GridView::setColumnHidden(const QString &field, bool hidden)
{
    const int c = m_model->columnOf(field);
    if (c >= 0)
        m_view->header()->setSectionHidden(c, hidden);
}

bool GridView::isColumnHidden(const QString &field) const
{
    const int c = m_model->columnOf(field);
    // An unknown field counts as hidden, so a caller can ask about an optional column without
    // checking that it exists.
    return c < 0 || m_view->header()->isSectionHidden(c);
}

void GridView::setColumnWidth(const QString &field, int width)
{
    const int c = m_model->columnOf(field);
    if (c >= 0)
        m_view->header()->resizeSection(c, width);
}

int GridView::columnWidth(const QString &field) const
{
    const int c = m_model->columnOf(field);
    return c < 0 ? 0 : m_view->header()->sectionSize(c);
}

// Logical column numbers in the order seen on screen: with column 2 dragged to the front of 0, 1,
// 2 the result is 2, 0, 1.
QList<int> GridView::visibleColumns() const
{
    QList<int> out;
    const QHeaderView *h = m_view->header();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out << logical;
    }
    return out;
}

void GridView::moveColumn(const QString &field, int visualIndex)
{
    const int c = m_model->columnOf(field);
    // moveSection() works with positions on screen, so the field's column number is translated
    // first. Hidden columns count as positions too.
    if (c >= 0)
        m_view->header()->moveSection(m_view->header()->visualIndex(c), visualIndex);
}

void GridView::sortBy(const QString &field, Qt::SortOrder order)
{
    const int c = m_model->columnOf(field);
    // Sorts m_filter itself rather than going through the view: while grouped, the view shows
    // m_group and its own sorting is off. The indicator is then set to match.
    m_filter->sort(c, order);
    m_view->header()->setSortIndicator(c, order);
}

QString GridView::sortField() const
{
    return m_model->fieldName(m_filter->sortColumn());
}

Qt::SortOrder GridView::sortOrder() const
{
    return m_filter->sortOrder();
}

// ---- filters

void GridView::setFilterDelay(int milliseconds)
{
    m_filterDelay = milliseconds;
}

void GridView::applyPendingFilters()
{
    // The waiting texts are taken out before they are applied, so an edit that arrives meanwhile
    // starts a new batch instead of changing the one being walked.
    const QHash<int, QString> pending = std::exchange(m_pendingFilters, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        m_filter->setFilterText(it.key(), it.value());
}

void GridView::setFilterRowVisible(bool visible)
{
    m_filterRow->setVisible(visible);
}

bool GridView::isFilterRowVisible() const
{
    // isHidden() tells whether the row was switched off, even while the window is not on screen.
    // isVisible() would be false then, and saveLayout() would store the wrong state.
    return !m_filterRow->isHidden();
}

void GridView::setFilterRowHint(const QString &hint)
{
    m_filterRow->setToolTip(hint);
}

void GridView::setFilterText(const QString &field, const QString &text)
{
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    // Set directly, without the typing delay, and copied to the editor so the user sees which
    // filter is in force.
    m_filter->setFilterText(c, text);
    m_filterRow->setText(c, text);
}

void GridView::setColumnValueFilter(const QString &field, const QSet<QString> &values)
{
    const int c = m_model->columnOf(field);
    if (c >= 0)
        m_filter->setValueFilter(c, values);
}

// Collects the filters that are set, leaving out empty texts, empty value sets and the default
// operator Contains. The keys are lower-case field names; setFilterCriteria() passes them back to
// columnOf(), which has to accept them in that form.
GridFilterCriteria GridView::filterCriteria() const
{
    GridFilterCriteria out;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString name = m_model->fieldName(c).toLower();
        const QString text = m_filter->filterText(c);
        if (!text.isEmpty())
            out.texts.insert(name, text);
        const QSet<QString> values = m_filter->valueFilter(c);
        if (!values.isEmpty())
            out.values.insert(name, values);
        if (m_filter->filterOperator(c) != GridFilterModel::FilterOperator::Contains)
            out.operators.insert(name, m_filter->filterOperator(c));
    }
    return out;
}

void GridView::setFilterCriteria(const GridFilterCriteria &criteria)
{
    // Starts from nothing, so the criteria replace the present filters instead of adding to them.
    clearFilters();
    for (auto it = criteria.texts.cbegin(); it != criteria.texts.cend(); ++it)
        setFilterText(it.key(), it.value());
    for (auto it = criteria.values.cbegin(); it != criteria.values.cend(); ++it)
        setColumnValueFilter(it.key(), it.value());
    // Goes through the columns rather than the stored operators, so a column without an entry
    // returns to Contains.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_filter->setFilterOperator(c, criteria.operators.value(m_model->fieldName(c).toLower(),
                                                                GridFilterModel::FilterOperator::Contains));
}

void GridView::setFilterOperator(const QString &field, GridFilterModel::FilterOperator op)
{
    const int c = m_model->columnOf(field);
    if (c >= 0)
        m_filter->setFilterOperator(c, op);
}

void GridView::setFixedGroupRows(bool on)
{
    m_fixedGroupRows = on;
    // The band is made on first use and then kept. Switching off empties fixedGroupTexts(), which
    // makes updateFixedGroupRows() hide it.
    if (on && !m_fixedGroups) {
        // A band of its own above the rows, so that it never covers the first one.
        m_fixedGroups = new QLabel(this);
        // The cast relies on the constructor having set a QVBoxLayout. Inserting at the view's
        // position pushes the view down by one, which puts the band directly above it.
        static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(m_view), m_fixedGroups);
        m_fixedGroups->setObjectName(QStringLiteral("FixedGroupRows"));
        m_fixedGroups->setAutoFillBackground(true);
        m_fixedGroups->setBackgroundRole(QPalette::AlternateBase);
        QFont bold = m_fixedGroups->font();
        bold.setBold(true);
        m_fixedGroups->setFont(bold);
        m_fixedGroups->hide();
        // Scrolling changes which row is on top, and a reset of m_group changes the groups
        // themselves; both call for new texts.
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &GridView::updateFixedGroupRows);
        connect(m_group, &QAbstractItemModel::modelReset, this, &GridView::updateFixedGroupRows);
    }
    updateFixedGroupRows();
}

QStringList GridView::fixedGroupTexts() const
{
    QStringList texts;
    if (!m_fixedGroupRows || m_view->model() != m_group)
        return texts;
    // One pixel inside the corner hits the topmost row on screen. With no row there the index is
    // invalid, and so is its parent, so the list stays empty.
    const QModelIndex top = m_view->indexAt(QPoint(1, 1));
    // The top row's groups whose own row is out of sight, outermost first.
    for (QModelIndex p = top.parent(); p.isValid(); p = p.parent())
        texts.prepend(p.siblingAtColumn(0).data().toString());
    return texts;
}

void GridView::updateFixedGroupRows()
{
    if (!m_fixedGroups)
        return;
    const QStringList texts = fixedGroupTexts();
    m_fixedGroups->setVisible(!texts.isEmpty());
    if (texts.isEmpty())
        return;
    // One line for each level of nesting.
    m_fixedGroups->setText(texts.join(u'\n'));
}

void GridView::setHeaderFilterTags(bool on)
{
    if (on == (m_filterTags != nullptr))
        return;
    if (!on) {
        // The pointer is cleared before the object is deleted, because the handler in
        // connectSelection() uses it to tell whether there are tags.
        delete std::exchange(m_filterTags, nullptr);
        return;
    }
    m_filterTags = new HeaderFilterTags(m_view->header());
    const QModelIndex current = m_view->currentIndex();
    // The tags can be created long after the focus was set, so they are given the present column
    // instead of waiting for the next change.
    m_filterTags->setCurrentSection(current.isValid() ? current.column() : -1);
    connect(m_filterTags, &HeaderFilterTags::filterRequested, this, &GridView::showValueFilterMenu);
    // The tags are the receiver of this connection, so it ends when they are deleted and needs no
    // disconnect.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_filterTags,
            &HeaderFilterTags::refresh);
}

void GridView::setCellHints(bool on)
{
    m_model->setCellHints(on);
}

void GridView::showFilterOperatorMenu(int column, const QPoint &globalPos)
{
    using Op = GridFilterModel::FilterOperator;
    QMenu menu(this);
    for (Op op : {Op::Contains, Op::Equal, Op::NotEqual, Op::BeginsWith, Op::EndsWith, Op::NotContains}) {
        // The action runs while exec() below is still on the stack, and the column and operator
        // are captured by value.
        QAction *a = menu.addAction(GridFilterModel::operatorCaption(op), this,
                                    [this, column, op] { m_filter->setFilterOperator(column, op); });
        a->setCheckable(true);
        a->setChecked(m_filter->filterOperator(column) == op);
    }
    menu.exec(globalPos);
}

void GridView::clearFilters()
{
    // Texts still waiting for the timer are dropped as well; otherwise they would come back as
    // filters when it fires.
    m_pendingFilters.clear();
    m_filter->clearFilters();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_filterRow->setText(c, QString());
}

// ---- footer

void GridView::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
    scheduleFooterUpdate();
}

bool GridView::isFooterVisible() const
{
    return !m_footer->isHidden();
}

void GridView::setFooterSummary(const QString &field, SummaryKind kind)
{
    const int c = m_model->columnOf(field);
    if (c < 0)
        return;
    // Columns without a total have no entry, so the size of m_footerKinds tells
    // scheduleFooterUpdate() whether there is any text to refresh.
    if (kind == SummaryKind::None)
        m_footerKinds.remove(c);
    else
        m_footerKinds.insert(c, kind);
    scheduleFooterUpdate();
}

SummaryKind GridView::footerSummary(const QString &field) const
{
    return m_footerKinds.value(m_model->columnOf(field), SummaryKind::None);
}

// Totals of the filtered rows. The first read after a change computes all columns with a total in
// one go; later reads take the stored values. A field that is unknown or has no total gives null.
Variant GridView::footerValue(const QString &field) const
{
    if (m_footerDirty) {
        m_footerValues.clear();
        const int rows = m_filter->rowCount();
        for (auto it = m_footerKinds.cbegin(); it != m_footerKinds.cend(); ++it) {
            SummaryAccumulator acc(it.value());
            // Walks m_filter rather than the view, so grouping and collapsed groups do not change
            // the result.
            for (int r = 0; r < rows; ++r)
                acc.add(m_filter->index(r, it.key()).data(GridModel::TotalValueRole).value<Variant>());
            m_footerValues.insert(it.key(), acc.result());
        }
        m_footerDirty = false;
    }
    return m_footerValues.value(m_model->columnOf(field), Variant::null());
}

QString GridView::footerText(const QString &field) const
{
    const int c = m_model->columnOf(field);
    const SummaryKind kind = m_footerKinds.value(c, SummaryKind::None);
    if (kind == SummaryKind::None)
        return QString();
    const Variant v = footerValue(field);
    // A count is a plain number even when its column holds something else, so the column's format
    // is not applied to it.
    return kind == SummaryKind::Count ? v.toString() : m_model->formatValue(c, v);
}

void GridView::scheduleFooterUpdate()
{
    // Marked before the early return, so a direct call of footerValue() gets fresh totals even
    // when no refresh of the texts is queued.
    m_footerDirty = true;
    if (m_footerUpdateQueued || m_footerKinds.isEmpty())
        return;
    m_footerUpdateQueued = true;
    // Runs once control is back in the event loop: a hundred rows inserted one by one in a loop
    // lead to one refresh.
    QTimer::singleShot(0, this, &GridView::updateFooterTexts);
}

void GridView::updateFooterTexts()
{
    // Cleared first, so a change during the refresh can queue another one.
    m_footerUpdateQueued = false;
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_footer->setText(c, footerText(m_model->fieldName(c)));
}

// ---- grouping

void GridView::useGrouping(bool grouped)
{
    // Switches the view between the flat rows and the group tree. If the wanted model is already
    // in place nothing happens, which is why setGroupColumns() expands the tree itself.
    QAbstractItemModel *wanted = grouped ? static_cast<QAbstractItemModel *>(m_group) : m_filter;
    if (m_view->model() == wanted)
        return;
    // Keep the header's arrangement across the model switch.
    const QByteArray state = m_view->header()->saveState();
    // m_group is fed only while it is in use; without a flat model it does not have to follow
    // changes in the filtered rows.
    m_group->setFlatModel(grouped ? m_filter : nullptr);
    m_view->setModel(wanted);
    m_view->setRootIsDecorated(grouped);
    // setModel() makes the header set up its sections anew, so order, widths and hidden columns
    // have to be put back afterwards.
    m_view->header()->restoreState(state);
    // While grouped, a click on a header does not sort through the view; sortBy() still can,
    // because it works on m_filter.
    m_view->setSortingEnabled(!grouped);
    connectSelection();
    if (grouped)
        m_view->expandAll();
}

void GridView::setGroupColumns(const QStringList &fields)
{
    QList<int> columns;
    // Unknown fields and repeats are dropped: for A, A, X with no column X, the grid groups by A
    // alone. If nothing remains, grouping is switched off.
    for (const QString &f : fields) {
        const int c = m_model->columnOf(f);
        if (c >= 0 && !columns.contains(c))
            columns << c;
    }
    // The columns are set before m_group is put into the view, so the view receives the finished
    // tree.
    m_group->setGroupColumns(columns);
    useGrouping(!columns.isEmpty());
    if (!columns.isEmpty())
        m_view->expandAll();
    m_groupBox->refresh();
}

void GridView::setGroupFootersVisible(bool visible)
{
    m_group->setGroupFooterRows(visible);
    // Changing the footer rows changes the tree, so its groups are opened again.
    if (m_view->model() == m_group)
        m_view->expandAll();
}

bool GridView::groupFootersVisible() const
{
    return m_group->groupFooterRows();
}

void GridView::setGroupByBoxVisible(bool visible)
{
    m_groupBox->setVisible(visible);
    m_groupBox->refresh();
}

bool GridView::isGroupByBoxVisible() const
{
    return !m_groupBox->isHidden();
}

void GridView::showViewMenu(const QPoint &pos)
{
    const QModelIndex index = m_view->indexAt(pos);
    // The column tells the receiver whose group total the menu is for; elsewhere in the rows a
    // right click does nothing here.
    if (m_view->model() == m_group && m_group->isGroupFooterRow(index))
        emit groupFooterMenuRequested(index.column(), m_view->viewport()->mapToGlobal(pos));
}

// Handles two things: clicks on the check boxes in the rows, and headers dropped on the group-by
// box. Everything else passes on to its widget.
bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_checkBoxes && watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(e->position().toPoint());
        // The box belongs to the column that is leftmost on screen, which is not column 0 once the
        // headers have been moved.
        if (index.isValid() && index.column() == m_view->header()->logicalIndex(0)) {
            QStyleOptionViewItem option;
            option.rect = m_view->visualRect(index);
            if (GridItemDelegate::checkBoxRect(option, m_view).contains(e->position().toPoint())) {
                toggleCheckBox(index);
                // The press ends here. If it reached the view, the view would treat it as an
                // ordinary click and replace the selection.
                return true;
            }
        }
    }
    // A header dragged onto the group-by box groups by its column.
    if (watched == m_view->header()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            // The press is noted but not consumed, so the header can still move, resize or sort as
            // usual. Outside the columns the section is -1.
            m_pressedSection = m_view->header()->logicalIndexAt(e->position().toPoint());
            m_pressedAt = e->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
            // Emptied on each release. The release sent below passes through this same filter,
            // finds -1 and goes on to the header instead of starting the drop again.
            const int section = std::exchange(m_pressedSection, -1);
            const QPoint globalPos = e->globalPosition().toPoint();
            if (section >= 0 && m_groupBox->isVisible() &&
                m_groupBox->rect().contains(m_groupBox->mapFromGlobal(globalPos))) {
                // The header ends its drag where it began (no move, and its
                // dragged section is no longer drawn); then the column goes
                // to the box.
                const QPointF at(m_pressedAt);
                const QPointF globalAt(m_view->header()->viewport()->mapToGlobal(m_pressedAt));
                // During a move no button is the cause, but the dragging one has to be reported as
                // held, so it goes into the set of pressed buttons.
                QMouseEvent moveBack(QEvent::MouseMove, at, globalAt, Qt::NoButton, e->button(),
                                     e->modifiers());
                QCoreApplication::sendEvent(watched, &moveBack);
                QMouseEvent back(QEvent::MouseButtonRelease, at, globalAt, e->button(), e->buttons(),
                                 e->modifiers());
                QCoreApplication::sendEvent(watched, &back);
                // Comes after the header has finished its drag, because regrouping can switch the
                // view's model and rebuild the header's sections.
                m_groupBox->dropHeaderAt(section, globalPos);
                m_view->header()->viewport()->update();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList GridView::groupColumns() const
{
    QStringList out;
    for (int c : m_group->groupColumns())
        out << m_model->fieldName(c);
    return out;
}

void GridView::setGroupSummary(const QString &field, SummaryKind kind)
{
    const int c = m_model->columnOf(field);
    // Stored in m_group even while the grid is flat, so the total is there when grouping is
    // switched on.
    if (c >= 0)
        m_group->setGroupSummary(c, kind);
    if (m_view->model() == m_group)
        m_view->expandAll();
}

void GridView::setSecondGroupSummary(const QString &field, SummaryKind kind)
{
    const int c = m_model->columnOf(field);
    if (c >= 0)
        m_group->setSecondGroupSummary(c, kind);
}

SummaryKind GridView::groupSummary(const QString &field) const
{
    return m_group->groupSummary(m_model->columnOf(field));
}

// ---- rows

int GridView::sourceRowOf(const QModelIndex &viewIndex) const
{
    if (!viewIndex.isValid())
        return -1;
    QModelIndex flat = viewIndex;
    if (viewIndex.model() == m_group) {
        const int r = m_group->flatRow(viewIndex);
        if (r < 0)
            return -1;
        flat = m_filter->index(r, 0);
    }
    return m_filter->mapToSource(flat).row();
}

// The opposite way. A row that the filters hide gives an invalid index, which callers have to
// test.
QModelIndex GridView::viewIndexOfSourceRow(int sourceRow) const
{
    const QModelIndex flat = m_filter->mapFromSource(m_model->index(sourceRow, 0));
    if (!flat.isValid() || m_view->model() != m_group)
        return flat;
    // The tree is searched from the top until a row with the same flat row turns up. Each call can
    // visit the whole tree, so avoid calling this in a loop over many rows.
    QList<QModelIndex> stack{QModelIndex()};
    while (!stack.isEmpty()) {
        const QModelIndex parent = stack.takeLast();
        for (int r = 0; r < m_group->rowCount(parent); ++r) {
            const QModelIndex child = m_group->index(r, 0, parent);
            if (m_group->flatRow(child) == flat.row())
                return child;
            if (m_group->isGroupRow(child))
                stack << child;
        }
    }
    return QModelIndex();
}

// Appends source rows in the order of the group tree, going into each group as it is met. Group
// footers are neither groups nor data rows and are left out, while rows of collapsed groups are
// included.
void GridView::collectRows(const QModelIndex &parent, QList<int> &rows) const
{
    for (int r = 0; r < m_group->rowCount(parent); ++r) {
        const QModelIndex child = m_group->index(r, 0, parent);
        if (m_group->isGroupRow(child))
            collectRows(child, rows);
        else if (m_group->flatRow(child) >= 0)
            rows << m_filter->mapToSource(m_filter->index(m_group->flatRow(child), 0)).row();
    }
}

int GridView::visibleRowCount() const
{
    // Counts data rows alone, so the number is the same whether the grid is grouped or not.
    return m_filter->rowCount();
}

int GridView::visibleSourceRow(int visibleRow) const
{
    if (m_view->model() == m_group) {
        QList<int> rows;
        // Collects the entire list to return one entry, so use visibleSourceRows() to walk all
        // rows. A position out of range gives -1.
        collectRows(QModelIndex(), rows);
        return rows.value(visibleRow, -1);
    }
    return m_filter->mapToSource(m_filter->index(visibleRow, 0)).row();
}

QList<int> GridView::visibleSourceRows() const
{
    QList<int> rows;
    if (m_view->model() == m_group) {
        collectRows(QModelIndex(), rows);
        return rows;
    }
    const int n = m_filter->rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r)
        rows << m_filter->mapToSource(m_filter->index(r, 0)).row();
    return rows;
}

int GridView::focusedSourceRow() const
{
    return sourceRowOf(m_view->currentIndex());
}

void GridView::focusSourceRow(int sourceRow)
{
    const QModelIndex idx = viewIndexOfSourceRow(sourceRow);
    // When the filters hide the row, the focus stays where it was.
    if (idx.isValid())
        m_view->setCurrentIndex(idx);
}

// Group rows in the selection are dropped. If source row 9 was clicked before row 4 but 4 is shown
// first, the result is 4, 9.
QList<int> GridView::selectedSourceRows() const
{
    QSet<int> selected;
    for (const QModelIndex &idx : m_view->selectionModel()->selectedRows(0)) {
        const int r = sourceRowOf(idx);
        if (r >= 0)
            selected.insert(r);
    }
    if (selected.isEmpty())
        return {};
    // Selection order is the order of the clicks; the view's order reads better.
    QList<int> out;
    out.reserve(selected.size());
    for (int r : visibleSourceRows()) {
        if (selected.contains(r))
            out << r;
    }
    return out;
}

// Replaces the selection; rows hidden by the filters are skipped, and an empty list clears it.
void GridView::selectSourceRows(const QList<int> &sourceRows)
{
    QItemSelection selection;
    for (int r : sourceRows) {
        const QModelIndex idx = viewIndexOfSourceRow(r);
        if (idx.isValid())
            selection.select(idx, idx);
    }
    m_view->selectionModel()->select(selection,
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!sourceRows.isEmpty()) {
        const QModelIndex idx = viewIndexOfSourceRow(sourceRows.last());
        // NoUpdate moves the focus to the last row without touching the selection just made.
        m_view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    }
}

QList<int> GridView::dragSourceRows() const
{
    QList<int> rows = selectedSourceRows();
    // With nothing selected, the drag carries the focused row.
    if (rows.isEmpty() && focusedSourceRow() >= 0)
        rows << focusedSourceRow();
    return rows;
}

DraggedRows GridView::draggedRows() const
{
    DraggedRows out;
    out.sourceName = objectName();
    RowSource *src = source();
    if (!src)
        return out;
    // Takes the fields from the source rather than the view, so hidden columns travel too, in
    // source order and with raw instead of formatted values.
    for (int c = 0; c < src->fieldCount(); ++c)
        out.columns << src->field(c).name;
    for (int r : dragSourceRows()) {
        QVector<Variant> row;
        row.reserve(src->fieldCount());
        for (int c = 0; c < src->fieldCount(); ++c)
            row << src->value(r, c);
        out.rows << row;
    }
    return out;
}

QMimeData *GridView::dragMimeData() const
{
    return draggedRows().toMimeData();
}

// ---- menus

void GridView::showHeaderMenu(const QPoint &pos)
{
    const int column = m_view->header()->logicalIndexAt(pos);
    // A menu supplied from outside takes the place of the built-in one. Its column is -1 when the
    // click was beyond the last header.
    if (m_headerMenu) {
        m_headerMenu(column, m_view->header()->mapToGlobal(pos));
        return;
    }
    QMenu menu(this);
    // These two entries need a column, so they are missing when the click was beside the headers.
    if (column >= 0) {
        menu.addAction(QStringLiteral("Filtrer par valeur..."), this, [this, column, pos] {
            showValueFilterMenu(column, m_view->header()->mapToGlobal(pos));
        });
        menu.addAction(QStringLiteral("Retirer cette colonne"), this,
                       [this, column] { m_view->header()->setSectionHidden(column, true); });
        menu.addSeparator();
    }
    QAction *filterRow = menu.addAction(QStringLiteral("Voir la zone de filtrage"));
    filterRow->setCheckable(true);
    filterRow->setChecked(isFilterRowVisible());
    connect(filterRow, &QAction::toggled, this, &GridView::setFilterRowVisible);
    QAction *footer = menu.addAction(QStringLiteral("Voir la barre de totaux"));
    footer->setCheckable(true);
    footer->setChecked(isFooterVisible());
    connect(footer, &QAction::toggled, this, &GridView::setFooterVisible);
    if (m_filter->hasFilters())
        menu.addAction(QStringLiteral("Retirer les filtres"), this, &GridView::clearFilters);
    menu.exec(m_view->header()->mapToGlobal(pos));
}

void GridView::showValueFilterMenu(int column, const QPoint &globalPos)
{
    QMenu menu(this);
    auto *list = new QListWidget(&menu);
    const QSet<QString> current = m_filter->valueFilter(column);
    for (const QString &value : m_filter->distinctValues(column)) {
        auto *item = new QListWidgetItem(value.isEmpty() ? QStringLiteral("(vide)") : value, list);
        // The true value is kept apart from the caption, so that "(vide)" is not taken for a value
        // when the choice is applied.
        item->setData(Qt::UserRole, value);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An empty set means no filter, so every value starts out ticked.
        item->setCheckState(current.isEmpty() || current.contains(value) ? Qt::Checked : Qt::Unchecked);
    }
    auto *holder = new QWidgetAction(&menu);
    holder->setDefaultWidget(list);
    menu.addAction(holder);
    // The action can use the list because exec() returns only when the menu closes, and the menu
    // owns the list until then. With A, B and C listed and B unticked, the filter becomes A and C.
    menu.addAction(QStringLiteral("Appliquer"), this, [this, list, column] {
        QSet<QString> chosen;
        bool all = true;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                chosen.insert(list->item(i)->data(Qt::UserRole).toString());
            else
                all = false;
        }
        // Every value ticked is no filter at all.
        m_filter->setValueFilter(column, all ? QSet<QString>() : chosen);
    });
    menu.exec(globalPos);
}

// ---- layouts

void GridView::saveLayout(QSettings &settings, const QString &key) const
{
    // The caller owns the settings object, so the group opened here has to be closed again at the
    // end, or its later keys would land inside it.
    settings.beginGroup(settingsGroupForKey(key));
    const QHeaderView *h = m_view->header();
    QStringList columns, widths, hidden, footer, groupFooter;
    // Walks the positions on screen, so the order of the list is itself the stored column order.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const QString name = m_model->fieldName(logical);
        columns << name;
        // Stored by field name, as in "Prix=120", so the entry still applies when the source's
        // columns change places.
        widths << QStringLiteral("%1=%2").arg(name).arg(h->sectionSize(logical));
        if (h->isSectionHidden(logical))
            hidden << name;
    }
    for (auto it = m_footerKinds.cbegin(); it != m_footerKinds.cend(); ++it)
        footer << m_model->fieldName(it.key()) + u'=' + summaryKindName(it.value());
    for (auto it = m_group->groupSummaries().cbegin(); it != m_group->groupSummaries().cend(); ++it)
        groupFooter << m_model->fieldName(it.key()) + u'=' + summaryKindName(it.value());
    settings.setValue(kColumns, columns);
    settings.setValue(kWidths, widths);
    settings.setValue(kHidden, hidden);
    settings.setValue(kSortColumn, sortField());
    settings.setValue(kSortOrder, int(sortOrder()));
    settings.setValue(kGroupColumns, groupColumns());
    settings.setValue(kFooter, footer);
    settings.setValue(kFooterVisible, isFooterVisible() ? 1 : 0);
    settings.setValue(kGroupFooter, groupFooter);
    settings.setValue(kFilterBox, isFilterRowVisible() ? 1 : 0);
    settings.setValue(kGroupFooterVisible, groupFootersVisible() ? 1 : 0);
    settings.setValue(kGroupByBox, isGroupByBoxVisible() ? 1 : 0);
    settings.endGroup();
}

void GridView::saveLayout(const QString &key) const
{
    saveLayout(*openUserSettings(), key);
}

bool GridView::restoreLayout(QSettings &settings, const QString &key)
{
    settings.beginGroup(settingsGroupForKey(key));
    // The column list marks a complete layout. Without it the visibility of the filter row is all
    // that can be restored, and false tells the caller that no layout was applied.
    if (!settings.contains(kColumns)) {
        if (settings.contains(kFilterBox))
            setFilterRowVisible(settings.value(kFilterBox).toInt() != 0);
        settings.endGroup();
        return false;
    }
    const QStringList columns = settings.value(kColumns).toStringList();
    int visual = 0;
    for (const QString &name : columns) {
        // The position advances only for fields that still exist: from a stored A, X, B without X,
        // A goes to 0 and B to 1. Columns that are not in the list are pushed to the right of
        // these.
        if (m_model->columnOf(name) >= 0)
            moveColumn(name, visual++);
    }
    for (const QString &entry : settings.value(kWidths).toStringList()) {
        // The last equals sign is the separator, so a field name may contain one itself. An entry
        // with an empty name is skipped.
        const qsizetype eq = entry.lastIndexOf(u'=');
        if (eq > 0)
            setColumnWidth(entry.left(eq), entry.mid(eq + 1).toInt());
    }
    const QStringList hidden = settings.value(kHidden).toStringList();
    // Goes through the stored columns, so one added since the layout was saved keeps its present
    // visibility.
    for (const QString &name : columns)
        setColumnHidden(name, hidden.contains(name));
    // The stored totals replace the present ones rather than being merged with them.
    m_footerKinds.clear();
    for (const QString &entry : settings.value(kFooter).toStringList()) {
        const qsizetype eq = entry.lastIndexOf(u'=');
        if (eq > 0)
            setFooterSummary(entry.left(eq), summaryKindFromName(entry.mid(eq + 1)));
    }
    // A missing entry counts as 0, so a layout stored without it leaves the footer hidden.
    setFooterVisible(settings.value(kFooterVisible, 0).toInt() != 0);
    for (const QString &entry : settings.value(kGroupFooter).toStringList()) {
        const qsizetype eq = entry.lastIndexOf(u'=');
        if (eq > 0)
            setGroupSummary(entry.left(eq), summaryKindFromName(entry.mid(eq + 1)));
    }
    // Comes before the sort, because leaving the grouped state switches the view's sorting on
    // again and that sorts by the header's indicator.
    setGroupColumns(settings.value(kGroupColumns).toStringList());
    const QString sortName = settings.value(kSortColumn).toString();
    // A stored field that no longer exists leaves the present sort alone. A missing order reads as
    // 0, which is ascending.
    if (!sortName.isEmpty() && m_model->columnOf(sortName) >= 0)
        sortBy(sortName, Qt::SortOrder(settings.value(kSortOrder).toInt()));
    setFilterRowVisible(settings.value(kFilterBox, 0).toInt() != 0);
    setGroupFootersVisible(settings.value(kGroupFooterVisible, 0).toInt() != 0);
    setGroupByBoxVisible(settings.value(kGroupByBox, 0).toInt() != 0);
    settings.endGroup();
    return true;
}

bool GridView::restoreLayout(const QString &key)
{
    return restoreLayout(*openUserSettings(), key);
}

} // namespace zelmo::ui
