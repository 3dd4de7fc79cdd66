#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

namespace zelmo::royaltystatements
{

// Draws a row of push buttons across a grid cell and reports which one was
// clicked: the "Pay ?" and "Aperçu" columns of the statement summary.
class RowButtonsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // With `showText` the cell's text stays readable on the left and the
    // buttons keep to the right; otherwise they share the whole cell.
    RowButtonsDelegate(QStringList captions, bool showText, QObject *parent = nullptr);

    void setEnabled(int button, bool enabled);
    // Rows for which this returns false (a grid's group rows) show no
    // buttons and ignore clicks. Every row has them without it.
    void setRowHasButtons(std::function<bool(const QModelIndex &)> hasButtons);
    // The width the buttons need with `font`, and with the widest of
    // `texts` beside them when the text is shown.
    int preferredWidth(const QFont &font, const QStringList &texts = {}) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }

    // Where button `button` lies in a cell.
    QRect buttonRect(const QRect &cell, int button) const;

signals:
    void buttonClicked(const QModelIndex &index, int button);

private:
    int buttonWidth(const QFontMetrics &metrics) const;
    bool hasButtons(const QModelIndex &index) const;

    QStringList m_captions;
    bool m_showText = false;
    QList<bool> m_enabled;
    std::function<bool(const QModelIndex &)> m_hasButtons;
    // The width of one button in the text-beside layout, from the captions.
    int m_buttonWidth = 44;
};

} // namespace zelmo::royaltystatements
