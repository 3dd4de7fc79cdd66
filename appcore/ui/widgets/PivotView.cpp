/*
 * Puts a pivot on screen: four lists of fields by area, a tree with the figures, and buttons for
 * opening, closing and setting up. Changes to fields go to PivotModel and come back by signal:
 * fieldsChanged refills the lists, computed resets PivotItemModel. The widgets thus never edit the
 * lists themselves; a drop, a menu entry or a dialog only asks the model. Open row groups are
 * remembered by the tree view, open column groups by the pivot model. The exports walk the item
 * model and so give the rows in the order of the screen.
 */
#include "appcore/ui/widgets/PivotView.h"

#include "appcore/ui/widgets/PivotItemModel.h"

#include "appcore/export/QelExporter.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelmo::ui
{

using Node = PivotModel::Node;

namespace
{

// An area of the pivot: fields dropped on it move there (from any area).
class PivotAreaList : public QListWidget
{
public:
    using QListWidget::QListWidget;
    // Receives the dragged field's name and the position it was dropped at; while unset, drops are
    // refused.
    std::function<void(const QString &name, int position)> onDrop;

protected:
    // source() is null for a drag from another application, so only drags that start in a list
    // widget of this one are let in.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (qobject_cast<QListWidget *>(event->source()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // Repeats the test made on entering: the base class would judge each move by its own rules for
    // items.
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        if (qobject_cast<QListWidget *>(event->source()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent *event) override
    {
        auto *from = qobject_cast<QListWidget *>(event->source());
        // The field is taken from the source's current item, so a source without one has nothing
        // to give.
        if (!from || !from->currentItem() || !onDrop) {
            event->ignore();
            return;
        }
        const QModelIndex at = indexAt(event->position().toPoint());
        // Over an item, the field takes that item's position; over free space it goes last. In a
        // list of 3, a drop on the second gives 1 and a drop past the end gives 3.
        const int position = at.isValid() ? at.row() : count();
        // The source keeps its item: the field list decides where it stands.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        onDrop(from->currentItem()->data(Qt::UserRole).toString(), position);
    }
};

// The focused row in white on dark blue, its focused cell on blue, its
// header in bold.
class FocusedRowDelegate : public QStyledItemDelegate
{
public:
    FocusedRowDelegate(QTreeView *view) : QStyledItemDelegate(view), m_view(view) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QModelIndex current = m_view->currentIndex();
        // The column is left out of the comparison so that the whole row matches. The parent is
        // needed because row numbers start again at 0 within each group.
        const bool focusedRow =
            current.isValid() && current.row() == index.row() && current.parent() == index.parent();
        if (!focusedRow) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o = option;
        // Fills in the text and alignment from the model, which the drawing by hand below relies
        // on.
        initStyleOption(&o, index);
        if (index.column() == 0) {
            // The base class reads the model again while painting. Bold and alignment survive
            // because PivotItemModel gives no font and, for column 0, no alignment.
            o.font.setBold(true);
            o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
            QStyledItemDelegate::paint(painter, o, index);
            return;
        }
        const QColor back = index.column() == current.column() ? QColor(0, 0, 255) : QColor(0, 0, 139);
        painter->fillRect(o.rect, back);
        painter->setPen(Qt::white);
        painter->drawText(o.rect.adjusted(2, 0, -2, 0), int(o.displayAlignment), o.text);
    }

private:
    QTreeView *m_view;
};

} // namespace

PivotView::PivotView(QWidget *parent)
    : QWidget(parent), m_model(new PivotModel(this)), m_items(new PivotItemModel(m_model, this)),
      m_view(new QTreeView(this)), m_options(new QMenu(this))
{
    setObjectName(QStringLiteral("PivotView"));
    m_view->setModel(m_items);
    m_view->setItemDelegate(new FocusedRowDelegate(m_view));
    // All rows being one line of text, the view need not measure each of them.
    m_view->setUniformRowHeights(true);
    m_view->setAlternatingRowColors(true);
    m_view->header()->setStretchLastSection(false);
    // The groups' column follows its texts after every computation.
    connect(
        m_model, &PivotModel::computed, m_view,
        [this] {
            // Runs from the event loop, once the item model has reset itself. The column gets 40
            // pixels of room and at least 150 in all: contents of 90 end at 150, contents of 200
            // at 240.
            m_view->resizeColumnToContents(0);
            m_view->setColumnWidth(0, qMax(m_view->columnWidth(0) + 40, 150));
        },
        Qt::QueuedConnection);
    // The delegate colours the whole row, so the old row and the new one must both be painted
    // again. The connection comes after setModel(), which gives the view a new selection model.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, m_view->viewport(),
            qOverload<>(&QWidget::update));

    m_totals = m_options->addAction(QStringLiteral("Voir les sous-totaux"));
    m_totals->setCheckable(true);
    // Ticked before the signals are connected, so the model is not told of these starting values
    // and hears only of later changes.
    m_totals->setChecked(true);
    m_grandTotals = m_options->addAction(QStringLiteral("Voir le total général"));
    m_grandTotals->setCheckable(true);
    m_grandTotals->setChecked(true);
    connect(m_totals, &QAction::toggled, m_model, &PivotModel::setShowTotals);
    connect(m_grandTotals, &QAction::toggled, m_model, &PivotModel::setShowGrandTotals);

    auto *buttons = new QHBoxLayout;
    auto *open = new QPushButton(QStringLiteral("Tout ouvrir"), this);
    auto *close = new QPushButton(QStringLiteral("Tout fermer"), this);
    auto *options = new QPushButton(QStringLiteral("Options"), this);
    auto *fields = new QPushButton(QStringLiteral("Champs..."), this);
    open->setObjectName(QStringLiteral("bExpandAll"));
    close->setObjectName(QStringLiteral("bCollapseAll"));
    options->setObjectName(QStringLiteral("bOptions"));
    connect(open, &QPushButton::clicked, this, &PivotView::expandAll);
    connect(close, &QPushButton::clicked, this, &PivotView::collapseAll);
    connect(options, &QPushButton::clicked, this, [this] { m_options->popup(QCursor::pos()); });
    connect(fields, &QPushButton::clicked, this, &PivotView::customizeFields);
    for (QPushButton *b : {open, close, options, fields})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *areas = new QHBoxLayout;
    for (PivotArea area : {PivotArea::Filter, PivotArea::Column, PivotArea::Row, PivotArea::Data}) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(pivotAreaName(area), this));
        auto *list = new PivotAreaList(this);
        list->setObjectName(QStringLiteral("area") + pivotAreaName(area));
        list->setDragDropMode(QAbstractItemView::DragDrop);
        list->setDefaultDropAction(Qt::MoveAction);
        list->setFlow(QListView::LeftToRight);
        list->setWrapping(true);
        list->setMaximumHeight(48);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QListWidget::customContextMenuRequested, this,
                [this, list](const QPoint &pos) { showFieldMenu(list, pos); });
        list->onDrop = [this, area](const QString &name, int position) {
            // Applied once the drag is over: the lists are rebuilt from the fields.
            QTimer::singleShot(0, this, [this, area, name, position] {
                // Looked up by name at this point, since positions in the field list may have
                // changed after the drop. A dragged item that names no field of this pivot is
                // ignored.
                const int index = m_model->fieldIndex(name);
                if (index >= 0)
                    m_model->moveField(index, area, position);
            });
        };
        box->addWidget(list);
        areas->addLayout(box);
        m_areas.insert(int(area), list);
    }
    connect(m_model, &PivotModel::fieldsChanged, this, &PivotView::rebuildAreaLists);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(areas);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
}

PivotView::~PivotView() = default;

// Gives nullptr for an area that has no list.
QListWidget *PivotView::areaList(PivotArea area) const
{
    return m_areas.value(int(area));
}

void PivotView::setSource(RowSource *source)
{
    m_model->setSource(source);
}

// Painting is held back during the synchronisation, so its intermediate states do not flicker on
// screen.
void PivotView::syncFields(const QHash<QString, bool> &visible)
{
    m_view->setUpdatesEnabled(false);
    m_model->syncWithSource(visible);
    m_view->setUpdatesEnabled(true);
}

// Refills the lists from the model, in the order of its fields.
void PivotView::rebuildAreaLists()
{
    m_rebuilding = true;
    for (QListWidget *list : std::as_const(m_areas))
        list->clear();
    const QVector<PivotField> &fields = m_model->fields();
    for (int i = 0; i < fields.size(); ++i) {
        // A hidden field stands in no list, so it cannot be dragged or right-clicked until it is
        // visible again, for instance through customizeFields().
        if (!fields[i].visible)
            continue;
        auto *item = new QListWidgetItem(m_model->fieldCaption(i), m_areas.value(int(fields[i].area)));
        // The caption is for reading; the name stored here is what drops and the context menu use
        // to find the field.
        item->setData(Qt::UserRole, fields[i].name);
    }
    m_rebuilding = false;
}

void PivotView::showFieldMenu(QListWidget *list, const QPoint &pos)
{
    QListWidgetItem *item = list->itemAt(pos);
    if (!item)
        return;
    const int index = m_model->fieldIndex(item->data(Qt::UserRole).toString());
    QMenu menu;
    for (PivotArea area : {PivotArea::Filter, PivotArea::Column, PivotArea::Row, PivotArea::Data}) {
        menu.addAction(QStringLiteral("Déplacer vers ") + pivotAreaName(area), this,
                       [this, index, area] { m_model->moveField(index, area); });
    }
    menu.addAction(QStringLiteral("Masquer"), this,
                   [this, index] { m_model->setFieldVisible(index, false); });
    menu.addAction(QStringLiteral("Filtrer…"), this, [this, index] { filterField(index); });
    // The position of a context menu request on a list counts from its viewport, hence the mapping
    // through it.
    menu.exec(list->viewport()->mapToGlobal(pos));
}

// Opens or closes the row groups of one level. Shallower groups are walked through without
// changing their state, so a group can be set open inside a closed parent and shows once that
// parent opens.
void PivotView::setLevelExpanded(int level, bool expanded)
{
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < m_items->rowCount(parent); ++r) {
            const QModelIndex i = m_items->index(r, 0, parent);
            const Node *n = m_items->nodeOf(i);
            if (n && n->level == level)
                m_view->setExpanded(i, expanded);
            else if (n && n->level < level)
                walk(i);
        }
    };
    walk(QModelIndex());
}

void PivotView::expandAll()
{
    const QList<int> rows = m_model->areaFields(PivotArea::Row);
    // The innermost level has nothing beneath it and is left out: 3 row fields open levels 0 and
    // 1. With one field or none the loop does not run.
    for (int level = 0; level + 1 < rows.size(); ++level)
        setLevelExpanded(level, true);
    const QList<int> columns = m_model->areaFields(PivotArea::Column);
    for (int level = 0; level + 1 < columns.size(); ++level)
        m_model->setColumnLevelExpanded(level, true);
}

void PivotView::collapseAll()
{
    // Same levels as in expandAll(): the innermost is skipped here too.
    const QList<int> columns = m_model->areaFields(PivotArea::Column);
    for (int level = 0; level + 1 < columns.size(); ++level)
        m_model->setColumnLevelExpanded(level, false);
    const QList<int> rows = m_model->areaFields(PivotArea::Row);
    for (int level = 0; level + 1 < rows.size(); ++level)
        setLevelExpanded(level, false);
}

// Edits area, visibility and summary of the fields in a modal dialog. Table row i stands for field
// i throughout, and cancelling leaves the model as it was.
void PivotView::customizeFields()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Champs du tableau croisé"));
    auto *table = new QTableWidget(int(m_model->fields().size()), 4, &dialog);
    table->setHorizontalHeaderLabels({QStringLiteral("Champ"), QStringLiteral("Zone"),
                                      QStringLiteral("Visible"), QStringLiteral("Calcul")});
    const QList<QPair<SummaryKind, QString>> kinds = {{SummaryKind::Sum, QStringLiteral("Somme")},
                                                      {SummaryKind::Count, QStringLiteral("Nombre")},
                                                      {SummaryKind::Min, QStringLiteral("Minimum")},
                                                      {SummaryKind::Max, QStringLiteral("Maximum")}};
    // A copy, so that the table rows and the fields written back at the end keep matching.
    const QVector<PivotField> fields = m_model->fields();
    const QList<PivotArea> areas = {PivotArea::Filter, PivotArea::Column, PivotArea::Row, PivotArea::Data};
    for (int i = 0; i < fields.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(m_model->fieldCaption(i)));
        auto *combo = new QComboBox(table);
        for (PivotArea a : areas)
            combo->addItem(pivotAreaName(a));
        // The combo entries follow the order of areas, and the kinds below follow theirs: reading
        // back relies on the entry's position alone.
        combo->setCurrentIndex(int(areas.indexOf(fields[i].area)));
        table->setCellWidget(i, 1, combo);
        auto *check = new QTableWidgetItem;
        check->setCheckState(fields[i].visible ? Qt::Checked : Qt::Unchecked);
        table->setItem(i, 2, check);
        auto *kind = new QComboBox(table);
        for (const auto &[k, name] : kinds) {
            kind->addItem(name);
            if (k == fields[i].summary)
                kind->setCurrentIndex(kind->count() - 1);
        }
        table->setCellWidget(i, 3, kind);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Starting from the copy keeps what the dialog does not show, such as each field's name and
    // excluded values.
    QVector<PivotField> changed = fields;
    for (int i = 0; i < changed.size(); ++i) {
        // Entry 2 of the combo, for example, is areas[2], the row area.
        changed[i].area = areas.value(static_cast<QComboBox *>(table->cellWidget(i, 1))->currentIndex());
        changed[i].visible = table->item(i, 2)->checkState() == Qt::Checked;
        changed[i].summary =
            kinds.value(static_cast<QComboBox *>(table->cellWidget(i, 3))->currentIndex()).first;
    }
    // The changes are handed over in one call, rather than field by field.
    m_model->setFields(changed);
}

// Lets the user tick the values of one field to keep. The index must be that of an existing field.
void PivotView::filterField(int index)
{
    QDialog dialog(this);
    dialog.setWindowTitle(m_model->fieldCaption(index));
    auto *list = new QListWidget(&dialog);
    const QSet<QString> excluded = m_model->fields().at(index).excluded;
    for (const QString &value : m_model->distinctValues(index)) {
        auto *item = new QListWidgetItem(value.isEmpty() ? QStringLiteral("(vide)") : value, list);
        // The label may be the "(vide)" placeholder, so the real value is stored beside it and
        // read back on acceptance.
        item->setData(Qt::UserRole, value);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(excluded.contains(value) ? Qt::Unchecked : Qt::Checked);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QSet<QString> values;
    for (int r = 0; r < list->count(); ++r) {
        // What is stored are the unticked values: with A, B and C listed and B unticked, the set
        // is {B}. A value that turns up in the data later is therefore not excluded.
        if (list->item(r)->checkState() != Qt::Checked)
            values.insert(list->item(r)->data(Qt::UserRole).toString());
    }
    m_model->setFieldExcluded(index, values);
}

// Gives the table as lines of text, headers first, each group followed by its children. With
// allOpen, closed row groups are entered as well; the columns stay those now visible in either
// case.
QList<QStringList> PivotView::tableText(bool allOpen) const
{
    QList<QStringList> out;
    const int columns = m_items->columnCount(QModelIndex());
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << m_items->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    out << header;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < m_items->rowCount(parent); ++r) {
            const QModelIndex i = m_items->index(r, 0, parent);
            QStringList line;
            for (int c = 0; c < columns; ++c)
                line << m_items->data(m_items->index(r, c, parent), Qt::DisplayRole).toString();
            out << line;
            // Whether a group is open is asked of its column 0 index, the one setLevelExpanded()
            // sets.
            if (allOpen || m_view->isExpanded(i))
                walk(i);
        }
    };
    walk(QModelIndex());
    return out;
}

// Hands the table to an exporter the caller has set up. The columns are declared first, under the
// keys c0, c1, c2..., then the header is written, and the values refer to those same keys.
void PivotView::writeTable(TQelExporter &writer, bool allOpen) const
{
    const int columns = m_items->columnCount(QModelIndex());
    for (int c = 0; c < columns; ++c) {
        const QString header = m_items->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (c == 0)
            writer.AddString(QStringLiteral("c0"), header);
        else
            writer.AddFloat(QStringLiteral("c%1").arg(c), header);
    }
    writer.WriteHeader();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < m_items->rowCount(parent); ++r) {
            const QModelIndex i = m_items->index(r, 0, parent);
            const Node *n = m_items->nodeOf(i);
            writer.NewLine();
            writer.SetValue(QStringLiteral("c0"), m_items->data(i, Qt::DisplayRole).toString());
            // cellValue() returns subtotals even when they are switched off, so the rule of
            // cellText() is applied here: such a group's line then carries its text alone.
            const bool shown =
                n && (n->children.empty() || m_items->isGrandTotal(n) || m_model->showTotals());
            for (int c = 1; c < columns && shown; ++c) {
                const Variant v = m_items->cellValue(*n, c);
                // Cells without a value are left unset instead of being written as 0.
                if (!v.isEmptyOrNull())
                    writer.SetValue(QStringLiteral("c%1").arg(c), v.toDouble());
            }
            // With allOpen the walk also enters the grand total, which adds nothing because it
            // reports no children.
            if (allOpen || m_view->isExpanded(i))
                walk(i);
        }
    };
    walk(QModelIndex());
    // NewLine() comes before the values of each row, and once more here after the last.
    writer.NewLine();
}

// Tab-separated text with the whole row tree, whatever is open on screen.
void PivotView::exportText(const QString &fileName) const
{
    TQelExporter writer;
    writer.FWantExcel = false;
    writer.FDelimiter = QLatin1Char('\t');
    writer.FFileName = fileName;
    writeTable(writer, true);
    writer.SaveFile();
}

// Unlike exportText(), follows the screen: the children of a closed row group are left out.
void PivotView::exportWorkbook(const QString &fileName) const
{
    TQelExporter writer;
    writer.FWantExcel = true;
    writer.FFileName = fileName;
    writeTable(writer, false);
    writer.SaveFile();
}

} // namespace zelmo::ui
