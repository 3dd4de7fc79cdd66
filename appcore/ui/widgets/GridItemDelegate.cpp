#include "appcore/ui/widgets/GridItemDelegate.h"

#include "appcore/data/QtValueConversion.h"
#include "appcore/ui/widgets/CtrlWheelGuard.h"
#include "appcore/ui/widgets/GridModel.h"

#include <QComboBox>
#include <QCompleter>

namespace zelmo::ui
{

GridItemDelegate::GridItemDelegate(GridModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget *GridItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    LookupList *lookup = m_model->lookup(index.column());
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
    combo->addItem(QString(), QVariant()); // no value
    for (int r = 0; r < rows->rowCount() && keyField >= 0; ++r) {
        const Variant key = rows->value(r, keyField);
        combo->addItem(lookup->text(key), toQVariant(key));
    }
    return combo;
}

void GridItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !m_model->lookup(index.column())) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariant key = index.data(Qt::EditRole);
    const int at = key.isValid() ? combo->findData(key) : 0;
    combo->setCurrentIndex(std::max(at, 0));
}

void GridItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !m_model->lookup(index.column())) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // A typed text that matches no row keeps the old value.
    const int at = combo->findText(combo->currentText());
    if (at < 0)
        return;
    model->setData(index, combo->itemData(at), Qt::EditRole);
}

} // namespace zelmo::ui
