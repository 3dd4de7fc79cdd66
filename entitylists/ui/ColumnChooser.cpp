/*
 * Lists a grid's columns with check boxes and applies each tick to the grid at once, with no
 * confirmation step. The dialog keeps a plain pointer to the grid, which must outlive it.
 */
#include "entitylists/ui/ColumnChooser.h"

#include "appcore/ui/widgets/GridView.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace zelmo::entitylists
{

ColumnChooser::ColumnChooser(ui::GridView *grid, QWidget *parent)
    : QDialog(parent), m_grid(grid), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("ColumnChooser"));
    setWindowTitle(QStringLiteral("Colonnes"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    ui::GridModel *model = grid->gridModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = model->fieldName(c);
        auto *item = new QListWidgetItem(model->caption(c), m_list);
        // The field name travels with the item because the grid is addressed by field, while the
        // list shows only the caption.
        item->setData(Qt::UserRole, field);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(grid->isColumnHidden(field) ? Qt::Unchecked : Qt::Checked);
    }
    // Connected after the list is filled, so setting the initial ticks does not call back into the
    // grid.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        m_grid->setColumnHidden(item->data(Qt::UserRole).toString(), item->checkState() != Qt::Checked);
    });
}

} // namespace zelmo::entitylists
