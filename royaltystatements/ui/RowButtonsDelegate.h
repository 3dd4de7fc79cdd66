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
    RowButtonsDelegate(QStringList captions, QObject *parent = nullptr);

    void setEnabled(int button, bool enabled);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return nullptr;
    }

signals:
    void buttonClicked(const QModelIndex &index, int button);

private:
    QRect buttonRect(const QRect &cell, int button) const;

    QStringList m_captions;
    QList<bool> m_enabled;
};

} // namespace zelmo::royaltystatements
