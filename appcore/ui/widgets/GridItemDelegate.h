#pragma once

#include <QStyledItemDelegate>

class QTreeView;

namespace zelmo::ui
{

class GridModel;

// In-place editors of the grid: a drop-down list of the lookup's rows for a
// lookup column (the key is stored, its text shown), Qt's own editors
// otherwise.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridItemDelegate(GridModel *model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // Multiple selection with check boxes: the first shown column of `view`
    // starts with a check box that shows whether its row is selected.
    void setSelectionCheckBoxes(QTreeView *view) { m_checkView = view; }
    // The check box's place in a cell of that column.
    static QRect checkBoxRect(const QStyleOptionViewItem &option, const QWidget *widget);

    // Drop-down editors change on the wheel only while Ctrl is held.
    void setWheelNeedsCtrl(bool needsCtrl) { m_wheelNeedsCtrl = needsCtrl; }
    bool wheelNeedsCtrl() const { return m_wheelNeedsCtrl; }

private:
    GridModel *m_model;
    bool m_wheelNeedsCtrl = false;
    QTreeView *m_checkView = nullptr;
};

} // namespace zelmo::ui
