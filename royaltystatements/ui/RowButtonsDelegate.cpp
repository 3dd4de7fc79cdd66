#include "royaltystatements/ui/RowButtonsDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace zelmo::royaltystatements
{

RowButtonsDelegate::RowButtonsDelegate(QStringList captions, bool showText, QObject *parent)
    : QStyledItemDelegate(parent), m_captions(std::move(captions)), m_showText(showText)
{
    for (int i = 0; i < m_captions.size(); ++i)
        m_enabled << true;
}

void RowButtonsDelegate::setEnabled(int button, bool enabled)
{
    if (button >= 0 && button < m_enabled.size())
        m_enabled[button] = enabled;
}

QRect RowButtonsDelegate::buttonRect(const QRect &cell, int button) const
{
    const int n = int(m_captions.size());
    if (n == 0)
        return QRect();
    if (m_showText) {
        const int w = qMin(44, cell.width() / (n + 1));
        return QRect(cell.right() + 1 - (n - button) * w, cell.top(), w, cell.height())
            .adjusted(1, 1, -1, -1);
    }
    const int w = cell.width() / n;
    return QRect(cell.left() + button * w, cell.top(), w, cell.height()).adjusted(1, 1, -1, -1);
}

void RowButtonsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &) const
{
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    for (int i = 0; i < m_captions.size(); ++i) {
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect, i);
        b.text = m_captions.at(i);
        b.state = QStyle::State_Raised | (m_enabled.at(i) ? QStyle::State_Enabled : QStyle::State_None);
        style->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
    }
}

bool RowButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    for (int i = 0; i < m_captions.size(); ++i)
        if (m_enabled.at(i) && buttonRect(option.rect, i).contains(mouse->position().toPoint())) {
            emit buttonClicked(index, i);
            return true;
        }
    return true;
}

} // namespace zelmo::royaltystatements
