#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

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
    QStringList m_captions;
    bool m_showText = false;
    QList<bool> m_enabled;
};

} // namespace zelmo::royaltystatements
