/*
 * Shows a grid's grouping as a row of buttons and turns clicks and header drops into new
 * groupings. The grid's groupColumns() is the record of the grouping; the strip itself keeps just
 * the buttons drawn from it. Each user action reads that list, changes its copy and hands it to
 * setGroupColumns(). The strip shows the result once refresh() has run again.
 */
#include "appcore/ui/widgets/GroupByBox.h"

#include "appcore/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

namespace zelmo::ui
{

GroupByBox::GroupByBox(GridView *grid, QWidget *parent)
    : QWidget(parent), m_grid(grid), m_layout(new QHBoxLayout(this)),
      m_hint(new QLabel(
          QStringLiteral("Faites glisser un en-tête de colonne ici pour regrouper par cette colonne"), this)),
      m_add(new QToolButton(this))
{
    setObjectName(QStringLiteral("GroupByBox"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->addWidget(m_hint);
    m_layout->addStretch(1);
    m_add->setText(QStringLiteral("+"));
    m_add->setToolTip(QStringLiteral("Regrouper par..."));
    m_add->setAutoRaise(true);
    m_layout->addWidget(m_add);
    connect(m_add, &QToolButton::clicked, this, &GroupByBox::showAddMenu);
    refresh();
}

void GroupByBox::refresh()
{
    // Later: the button that ungroups is still in its click handler.
    for (QToolButton *b : std::as_const(m_buttons)) {
        b->hide();
        // Out of the layout at once: a button waiting for its deletion would still count in the
        // positions insertWidget() uses below.
        m_layout->removeWidget(b);
        b->deleteLater();
    }
    m_buttons.clear();
    const QStringList fields = m_grid->groupColumns();
    m_hint->setVisible(fields.isEmpty());
    int at = 0;
    for (const QString &field : fields) {
        auto *b = new QToolButton(this);
        b->setText(m_grid->gridModel()->caption(m_grid->gridModel()->columnOf(field)));
        b->setToolTip(QStringLiteral("Ne plus regrouper par cette colonne"));
        connect(b, &QToolButton::clicked, this, [this, field] {
            QStringList remaining = m_grid->groupColumns();
            remaining.removeAll(field);
            m_grid->setGroupColumns(remaining);
        });
        // Buttons go in front of the hint, the stretch and the "+" button, at 0, 1, 2... in
        // grouping order.
        m_layout->insertWidget(at++, b);
        m_buttons << b;
    }
}

bool GroupByBox::dropHeaderAt(int column, const QPoint &globalPos)
{
    // A hidden strip still has a rectangle, so visibility is tested too.
    if (!isVisible() || column < 0 || !rect().contains(mapFromGlobal(globalPos)))
        return false;
    const QString field = m_grid->gridModel()->fieldName(column);
    QStringList fields = m_grid->groupColumns();
    // A column already grouped is not added twice, but the drop still counts as taken.
    if (!fields.contains(field, Qt::CaseInsensitive)) {
        fields << field;
        m_grid->setGroupColumns(fields);
    }
    return true;
}

void GroupByBox::showAddMenu()
{
    QMenu menu(this);
    const QStringList grouped = m_grid->groupColumns();
    for (int c : m_grid->visibleColumns()) {
        const QString field = m_grid->gridModel()->fieldName(c);
        if (grouped.contains(field, Qt::CaseInsensitive))
            continue;
        // The grouping is read again when the entry is chosen, and the new column goes last.
        menu.addAction(m_grid->gridModel()->caption(c), this,
                       [this, field] { m_grid->setGroupColumns(m_grid->groupColumns() << field); });
    }
    menu.exec(m_add->mapToGlobal(QPoint(0, m_add->height())));
}

} // namespace zelmo::ui
