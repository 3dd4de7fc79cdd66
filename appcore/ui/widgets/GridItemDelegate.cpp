/*
 * Creates, fills and reads back the grid's cell editors, and paints the selection check box in the
 * first shown column. The column decides the editor: a plain text field for decimal numbers
 * without a lookup, a filtering drop-down for a lookup that has rows to offer, Qt's own otherwise.
 * Qt calls createEditor, setEditorData and setModelData in that order, and the last two work out
 * the case again from the widget's class and the column, so the three must stay in step. Column
 * settings come from m_model by index.column(), while values go through the index and model handed
 * in, so the column numbers of both must agree.
 */
#include "appcore/ui/widgets/GridItemDelegate.h"

#include "appcore/core/TypedNumber.h"
#include "appcore/data/QtValueConversion.h"
#include "appcore/ui/widgets/CtrlWheelGuard.h"
#include "appcore/ui/widgets/GridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTreeView>

namespace zelmo::ui
{

namespace
{

// Number columns with decimals get a plain text editor: Qt's own spin box
// keeps two decimals and, on a French workstation, takes a typed '.' for
// nothing.
bool isDecimalColumn(const GridModel *model, int column)
{
    // A true answer also proves that the source exists and the column is in range, which
    // keptDecimals relies on when it reads the field without checking.
    const RowSource *rows = model->source();
    if (!rows || column < 0 || column >= rows->fieldCount())
        return false;
    const Variant::Type type = rows->field(column).type;
    return type == Variant::Type::Float || type == Variant::Type::Currency;
}

// The decimals a column keeps: the ones it declares, else a Money's four,
// else every digit of the double.
int keptDecimals(const GridModel *model, int column)
{
    // A declared 0 counts as a real setting (whole numbers); only a negative answer falls through
    // to the type's own precision.
    const int declared = model->editDecimals(column);
    if (declared >= 0)
        return declared;
    return model->source()->field(column).type == Variant::Type::Currency ? 4 : -1;
}

} // namespace

// The model is held by plain pointer and is not owned, so it must outlive the delegate.
GridItemDelegate::GridItemDelegate(GridModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget *GridItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    LookupList *lookup = m_model->lookup(index.column());
    if (!lookup && isDecimalColumn(m_model, index.column())) {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Accepts either decimal sign, ordinary and no-break spaces between digits, and a closing
        // percent or euro sign, as in "1 234,5 %". The edit is the validator's parent and deletes
        // it along with itself.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(
                QStringLiteral("^\\s*[-+]?[0-9\\s\\x{00A0}\\x{202F}]*([.,][0-9]*)?\\s*[%\\x{20AC}]?\\s*$")),
            edit));
        return edit;
    }
    // A lookup with no source has no rows to list, so the column gets Qt's standard editor.
    if (!lookup || !lookup->source())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *combo = new QComboBox(parent);
    combo->setEditable(true); // typing filters the list
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (m_model->lookupMatchesAnywhere(index.column()) && combo->completer()) {
        combo->completer()->setFilterMode(Qt::MatchContains);
        combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    }
    if (m_wheelNeedsCtrl)
        requireCtrlForWheel(combo);
    RowSource *rows = lookup->source();
    const int keyField = rows->fieldIndex(lookup->keyField());
    // This entry must stay first: setEditorData selects index 0 for a cell without a value, and
    // choosing it writes an invalid QVariant back.
    combo->addItem(QString(), QVariant()); // no value
    // An unknown key field gives -1 and ends the loop at once, leaving just the empty entry.
    for (int r = 0; r < rows->rowCount() && keyField >= 0; ++r) {
        const Variant key = rows->value(r, keyField);
        combo->addItem(lookup->text(key), toQVariant(key));
    }
    return combo;
}

void GridItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && isDecimalColumn(m_model, index.column())) {
        // The raw value is read rather than the shown text, so the editor starts from the stored
        // digits and not from a rounded display format.
        const Variant value = index.data(GridModel::RawValueRole).value<Variant>();
        edit->setText(value.isEmptyOrNull()
                          ? QString()
                          : typedNumberText(value.toDouble(), keptDecimals(m_model, index.column())));
        return;
    }
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !m_model->lookup(index.column())) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariant key = index.data(Qt::EditRole);
    // findData answers -1 for a key that is not in the list; the max below turns that into the
    // empty entry.
    const int at = key.isValid() ? combo->findData(key) : 0;
    combo->setCurrentIndex(std::max(at, 0));
}

void GridItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && isDecimalColumn(m_model, index.column())) {
        // Clearing the field is a deliberate "no value" and is told apart from unreadable text,
        // which leaves the cell alone.
        if (edit->text().trimmed().isEmpty()) {
            model->setData(index, QVariant(), Qt::EditRole);
            return;
        }
        // A text that reads as no number ("-", ",") keeps the old value.
        const std::optional<double> typed = readTypedNumber(edit->text());
        if (!typed)
            return;
        const int decimals = keptDecimals(m_model, index.column());
        // With 2 decimals, 1.239 becomes "1.24". A Currency is passed on as that text, so it does
        // not go through a double again; a Float is turned back into the nearest double.
        if (m_model->source()->field(index.column()).type == Variant::Type::Currency)
            model->setData(index, QString::number(*typed, 'f', decimals), Qt::EditRole);
        else if (decimals >= 0)
            model->setData(index, QString::number(*typed, 'f', decimals).toDouble(), Qt::EditRole);
        else
            model->setData(index, *typed, Qt::EditRole);
        return;
    }
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !m_model->lookup(index.column())) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // A typed text that matches no row keeps the old value.
    const int at = combo->findText(combo->currentText());
    if (at < 0)
        return;
    // What is stored is the key kept in the entry's data, not the text that was matched.
    model->setData(index, combo->itemData(at), Qt::EditRole);
}

QRect GridItemDelegate::checkBoxRect(const QStyleOptionViewItem &option, const QWidget *widget)
{
    const QStyle *style = widget ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    // Styles that give no valid indicator rectangle get a 13 pixel box. In a cell at 0,0 that is
    // 20 high, the centre is y = 9, so the box starts at x = 2, y = 9 - 6 = 3.
    const int size = box.isValid() ? box.width() : 13;
    return QRect(option.rect.left() + 2, option.rect.center().y() - size / 2, size, size);
}

void GridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // logicalIndex(0) is the column now standing first in the header, so the check box stays at
    // the left edge when columns are moved.
    if (!m_checkView || m_checkView->header()->logicalIndex(0) != index.column()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem box(option);
    const QRect boxRect = checkBoxRect(option, option.widget);
    box.rect = boxRect;
    // The tick mirrors the row's selection and holds no state of its own; both flags are cleared
    // first so that exactly one is set.
    box.state = (box.state & ~(QStyle::State_On | QStyle::State_Off)) |
                (option.state & QStyle::State_Selected ? QStyle::State_On : QStyle::State_Off);
    QStyleOptionViewItem rest(option);
    // The usual content is drawn in what remains to the right: a box ending at x = 14 moves its
    // left edge to 18.
    rest.rect.setLeft(boxRect.right() + 4);
    QStyledItemDelegate::paint(painter, rest, index);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
}

} // namespace zelmo::ui
