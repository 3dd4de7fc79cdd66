/*
 * Remembers how a grid's columns should look and puts that in place again after each reset of the
 * grid's model. Each setter stores its part and calls apply(), which does nothing while the model
 * has no columns, so the set-up may be given before or after the data arrives.
 */
#include "appcore/ui/widgets/GridColumnSetup.h"

#include "appcore/ui/widgets/GridView.h"

namespace zelmo::ui
{

GridColumnSetup::GridColumnSetup(GridView *grid) : QObject(grid), m_grid(grid)
{
    // Connected after the grid's own models, so the view has taken the
    // reset when this runs.
    connect(grid->gridModel(), &QAbstractItemModel::modelReset, this, &GridColumnSetup::apply);
}

void GridColumnSetup::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    // Captions go to the model once, here; apply() does not repeat them.
    for (const Column &c : columns) {
        if (!c.caption.isEmpty())
            m_grid->gridModel()->setCaption(c.field, c.caption);
    }
    apply();
}

void GridColumnSetup::setFooter(const QString &field, SummaryKind kind)
{
    m_footers.append({field, kind});
    m_grid->setFooterVisible(true);
    apply();
}

void GridColumnSetup::setGroupSummary(const QString &field, SummaryKind kind)
{
    m_groupSummaries.append({field, kind});
    apply();
}

void GridColumnSetup::setSort(const QString &field, Qt::SortOrder order)
{
    m_sortField = field;
    m_sortOrder = order;
    apply();
}

void GridColumnSetup::setLayoutKey(const QString &key)
{
    m_layoutKey = key;
    apply();
}

void GridColumnSetup::apply()
{
    // m_applying stops a reset raised by the calls below from starting a second pass inside the
    // first.
    if (!m_grid || m_applying || m_grid->gridModel()->columnCount() == 0)
        return;
    m_applying = true;
    GridModel *model = m_grid->gridModel();
    if (!m_columns.isEmpty()) {
        for (int c = 0; c < model->columnCount(); ++c)
            m_grid->setColumnHidden(model->fieldName(c), true);
        int at = 0;
        for (const Column &c : std::as_const(m_columns)) {
            // A field the model lacks takes no position: for A, B, C without B, C moves to 1.
            if (model->columnOf(c.field) < 0)
                continue;
            m_grid->setColumnHidden(c.field, false);
            m_grid->moveColumn(c.field, at++);
            if (c.width > 0)
                m_grid->setColumnWidth(c.field, c.width);
        }
    }
    for (const auto &f : std::as_const(m_footers))
        m_grid->setFooterSummary(f.first, f.second);
    for (const auto &g : std::as_const(m_groupSummaries))
        m_grid->setGroupSummary(g.first, g.second);
    if (!m_sortField.isEmpty())
        m_grid->sortBy(m_sortField, m_sortOrder);
    // Last, because the steps above would otherwise overwrite what the stored layout restores.
    if (!m_layoutKey.isEmpty())
        m_grid->restoreLayout(m_layoutKey);
    m_applying = false;
}

} // namespace zelmo::ui
