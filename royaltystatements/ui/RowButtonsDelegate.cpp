/*
 * Paints push buttons inside a grid cell and turns mouse releases over them into buttonClicked
 * signals, without creating a widget per cell. Painting and hit testing both take their geometry
 * from buttonRect, so what is drawn and what reacts stay aligned. Enabled flags belong to a button
 * position and apply to the whole column, while the optional row predicate decides which rows have
 * buttons at all.
 */
#include "royaltystatements/ui/RowButtonsDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>

namespace zelmo::royaltystatements
{

namespace
{

// Room around a button's caption: the frame and a little air.
constexpr int kButtonPadding = 14;
// Between the cell's text and the first button.
constexpr int kTextGap = 6;

} // namespace

RowButtonsDelegate::RowButtonsDelegate(QStringList captions, bool showText, QObject *parent)
    : QStyledItemDelegate(parent), m_captions(std::move(captions)), m_showText(showText)
{
    // One flag per caption: paint and editorEvent index m_enabled with caption positions, so both
    // lists must keep the same length.
    for (int i = 0; i < m_captions.size(); ++i)
        m_enabled << true;
    m_buttonWidth = buttonWidth(QFontMetrics(QApplication::font()));
}

void RowButtonsDelegate::setEnabled(int button, bool enabled)
{
    // An out-of-range button number is ignored.
    if (button >= 0 && button < m_enabled.size())
        m_enabled[button] = enabled;
}

void RowButtonsDelegate::setRowHasButtons(std::function<bool(const QModelIndex &)> hasButtons)
{
    m_hasButtons = std::move(hasButtons);
}

bool RowButtonsDelegate::hasButtons(const QModelIndex &index) const
{
    return !m_hasButtons || m_hasButtons(index);
}

// All buttons share the width of the widest caption plus padding: captions 20 and 30 pixels wide
// give 30 + 14 = 44.
int RowButtonsDelegate::buttonWidth(const QFontMetrics &metrics) const
{
    int widest = 0;
    for (const QString &c : m_captions)
        widest = qMax(widest, metrics.horizontalAdvance(c));
    return widest + kButtonPadding;
}

int RowButtonsDelegate::preferredWidth(const QFont &font, const QStringList &texts) const
{
    const QFontMetrics metrics(font);
    int text = 0;
    for (const QString &t : texts)
        text = qMax(text, metrics.horizontalAdvance(t));
    // With two 44-pixel buttons and a widest text of 50, the result is 50 + 12 + 88 + 2 = 152, or
    // 90 when the text is not shown.
    const int buttons = int(m_captions.size()) * buttonWidth(metrics);
    return m_showText ? text + 2 * kTextGap + buttons + 2 : buttons + 2;
}

QRect RowButtonsDelegate::buttonRect(const QRect &cell, int button) const
{
    const int n = int(m_captions.size());
    if (n == 0)
        return QRect();
    if (m_showText) {
        // The buttons keep their width; a narrow cell gives the text the rest.
        const int w = qMin(m_buttonWidth, cell.width() / n);
        // Counted back from the right edge; QRect::right() is left + width - 1, hence the + 1. In
        // a cell at 0 of width 200 with two 44-pixel buttons, they start at 112 and 156, before
        // the one-pixel inset on each side.
        return QRect(cell.right() + 1 - (n - button) * w, cell.top(), w, cell.height())
            .adjusted(1, 1, -1, -1);
    }
    // Integer division: a 101-pixel cell with two buttons gives 50 each and leaves the last pixel
    // unused.
    const int w = cell.width() / n;
    return QRect(cell.left() + button * w, cell.top(), w, cell.height()).adjusted(1, 1, -1, -1);
}

void RowButtonsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (!hasButtons(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    if (m_showText && !m_captions.isEmpty()) {
        // The cell's own text (the choice the buttons set) on the left, on
        // the row's background.
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        const QString text = cell.text;
        // The style draws the item without its text, so the background covers the full cell while
        // the text is drawn separately below, cut to the room left of the buttons.
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);
        QRect textRect = option.rect.adjusted(kTextGap / 2, 0, 0, 0);
        // Stops the text before button 0, the leftmost one; longer text is elided to this width.
        textRect.setRight(buttonRect(option.rect, 0).left() - kTextGap);
        const QPalette::ColorRole role =
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
        style->drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, option.palette, true,
                            option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()), role);
    }
    for (int i = 0; i < m_captions.size(); ++i) {
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect, i);
        b.text = m_captions.at(i);
        b.fontMetrics = option.fontMetrics;
        b.state = QStyle::State_Raised | (m_enabled.at(i) ? QStyle::State_Enabled : QStyle::State_None);
        style->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
    }
}

bool RowButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!hasButtons(index))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Press and double-click are reported as handled, so the base class does not process them; the
    // action waits for the release. Other event types return false.
    if (event->type() != QEvent::MouseButtonRelease)
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    for (int i = 0; i < m_captions.size(); ++i)
        if (m_enabled.at(i) && buttonRect(option.rect, i).contains(mouse->position().toPoint())) {
            emit buttonClicked(index, i);
            return true;
        }
    // A release on a disabled button or between buttons is consumed too, without a signal.
    return true;
}

} // namespace zelmo::royaltystatements
