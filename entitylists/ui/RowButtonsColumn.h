#pragma once

#include "appcore/data/RowSource.h"
#include "entitylists/SmartListCallbacks.h"

#include <QPointer>
#include <QStyledItemDelegate>

namespace zelmo::entitylists
{

// A list's rows as its grid shows them: the statement's result columns and,
// when the list has row buttons, one more column "rowbuttons" (empty text)
// where the buttons are drawn.
class ListRowSource : public RowSource
{
    Q_OBJECT
public:
    explicit ListRowSource(RowSource *result, QObject *parent = nullptr);

    void setButtonColumn(bool on);
    bool hasButtonColumn() const { return m_buttons; }
    static const QString ButtonColumnName;

    int fieldCount() const override;
    const FieldDef &field(int index) const override;
    int rowCount() const override { return m_result->rowCount(); }
    using RowSource::value;
    Variant value(int row, int field) const override;

private:
    QPointer<RowSource> m_result;
    bool m_buttons = false;
    FieldDef m_buttonField;
};

// Draws the row buttons (pictures of the shared image list, hints their
// texts) in every row of its column and reports a click with the button's
// position; the buttons are always shown.
class RowButtonsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    RowButtonsDelegate(TRowButtons buttons, TRowButtonsCallback callback, QObject *parent = nullptr);

    // Position of the button under `pos` in a cell drawn in `cell`; -1 for none.
    int buttonAt(const QRect &cell, const QPoint &pos) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    QRect buttonRect(const QRect &cell, int position) const;

    TRowButtons m_buttons;
    TRowButtonsCallback m_callback;
};

} // namespace zelmo::entitylists
