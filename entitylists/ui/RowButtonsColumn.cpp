/*
 * Adds a column of small icon buttons to a list without touching its data. ListRowSource wraps the
 * real row source and appends one empty text field, and RowButtonsDelegate draws the buttons in
 * that cell and handles their clicks and tooltips. Drawing and hit-testing share buttonRect, so
 * they stay aligned.
 */
#include "entitylists/ui/RowButtonsColumn.h"

#include "appcore/ui/dialogs/TDMGlyphs.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace zelmo::entitylists
{

namespace
{
constexpr int kButtonSize = 20;
constexpr int kIconSize = 16;
} // namespace

const QString ListRowSource::ButtonColumnName = QStringLiteral("rowbuttons");

ListRowSource::ListRowSource(RowSource *result, QObject *parent) : RowSource(parent), m_result(result)
{
    m_buttonField.name = ButtonColumnName;
    m_buttonField.type = Variant::Type::Text;
    m_buttonField.readOnly = true;
    // Resets of the wrapped source are passed on as this source's own, so views attached here
    // follow them.
    connect(result, &RowSource::aboutToReset, this, &RowSource::aboutToReset);
    connect(result, &RowSource::sourceReset, this, &RowSource::sourceReset);
}

void ListRowSource::setButtonColumn(bool on)
{
    if (on == m_buttons)
        return;
    // The column changes the field count, so the switch is enclosed in a reset; an unchanged value
    // returns earlier and spares the views.
    emit aboutToReset();
    m_buttons = on;
    emit sourceReset();
}

// The extra field exists only when the wrapped source has fields. With 5 fields and the column on,
// the count is 6 and index 5 is the button field.
int ListRowSource::fieldCount() const
{
    const int n = m_result ? m_result->fieldCount() : 0;
    return n + (m_buttons && n > 0 ? 1 : 0);
}

const FieldDef &ListRowSource::field(int index) const
{
    return index < m_result->fieldCount() ? m_result->field(index) : m_buttonField;
}

Variant ListRowSource::value(int row, int field) const
{
    return field < m_result->fieldCount() ? m_result->value(row, field) : Variant(QString());
}

RowButtonsDelegate::RowButtonsDelegate(TRowButtons buttons, TRowButtonsCallback callback, QObject *parent)
    : QStyledItemDelegate(parent), m_buttons(std::move(buttons)), m_callback(std::move(callback))
{
}

// Buttons sit side by side from 2 pixels inside the cell. With the cell's left at 100, position 2
// starts at 100 + 2 + 2 * 20 = 142 and is 18 wide, leaving a 2-pixel gap before the next.
QRect RowButtonsDelegate::buttonRect(const QRect &cell, int position) const
{
    return QRect(cell.left() + 2 + position * kButtonSize, cell.center().y() - kButtonSize / 2 + 1,
                 kButtonSize - 2, kButtonSize - 2);
}

// A point in the gap between two buttons or beyond the last one gives -1.
int RowButtonsDelegate::buttonAt(const QRect &cell, const QPoint &pos) const
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (buttonRect(cell, i).contains(pos))
            return i;
    }
    return -1;
}

void RowButtonsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QRect r = buttonRect(option.rect, i);
        glyph(m_buttons[i].ImageIndex)
            .paint(painter, QRect(r.center().x() - kIconSize / 2, r.center().y() - kIconSize / 2, kIconSize,
                                  kIconSize));
    }
}

QSize RowButtonsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // Three buttons need 4 + 3 * 20 = 64 pixels in width, and the height never falls below one
    // button.
    return QSize(4 + int(m_buttons.size()) * kButtonSize, std::max(base.height(), kButtonSize));
}

bool RowButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        const int position = buttonAt(option.rect, e->position().toPoint());
        // Only a left release over a button counts. It is consumed even without a callback; other
        // events get the default handling.
        if (e->button() == Qt::LeftButton && position >= 0) {
            if (m_callback)
                m_callback(this, position);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RowButtonsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const int position = buttonAt(option.rect, event->pos());
    if (event->type() == QEvent::ToolTip && position >= 0) {
        QToolTip::showText(event->globalPos(), m_buttons[position].Text, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace zelmo::entitylists
