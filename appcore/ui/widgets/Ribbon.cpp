/*
 * Builds a tabbed command bar from stock Qt widgets: a menu button and a toolbar on top, and below
 * them tab pages that each hold a row of groups. A caller adds a tab, passes the returned index to
 * addGroup, then fills the group with actions, menus or plain widgets. Inside a group, large
 * buttons go straight into its row, while small items share a grid column tracked by m_smallGrid
 * and m_smallCount. Lookups by title walk the live widgets, so there is no second list to keep in
 * step.
 */
#include "appcore/ui/widgets/Ribbon.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelmo::ui
{

namespace
{

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kSmallRows = 3;

} // namespace

RibbonGroup::RibbonGroup(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(2);
    auto *buttons = new QWidget(this);
    m_row = new QHBoxLayout(buttons);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(2);
    outer->addWidget(buttons, 1);
    auto *caption = new QLabel(title, this);
    caption->setAlignment(Qt::AlignCenter);
    outer->addWidget(caption);
}

// The action is registered on the group as well as on the button, because actions() reads the
// group's own list.
QToolButton *RibbonGroup::addLargeAction(QAction *action)
{
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(kLargeIcon, kLargeIcon));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_smallGrid = nullptr; // small buttons after a large one start a new column
    m_row->addWidget(button);
    addAction(action);
    return button;
}

// Opens a grid column only when the first small item needs one, either in a new group or after a
// large button has cleared m_smallGrid. The count restarts with the grid, otherwise the new column
// would begin at a stale cell.
void RibbonGroup::placeSmall(QWidget *widget)
{
    if (!m_smallGrid) {
        auto *column = new QWidget(this);
        m_smallGrid = new QGridLayout(column);
        m_smallGrid->setContentsMargins(0, 0, 0, 0);
        m_smallGrid->setSpacing(0);
        m_row->addWidget(column);
        m_smallCount = 0;
    }
    // Fills downwards, then to the right: items 0, 1 and 2 take rows 0 to 2 of column 0, and item
    // 3 lands in row 0 of column 1.
    m_smallGrid->addWidget(widget, m_smallCount % kSmallRows, m_smallCount / kSmallRows);
    ++m_smallCount;
}

QToolButton *RibbonGroup::addSmallAction(QAction *action)
{
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(kSmallIcon, kSmallIcon));
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    placeSmall(button);
    addAction(action);
    return button;
}

QToolButton *RibbonGroup::addMenu(QMenu *menu, bool large)
{
    QToolButton *button = large ? addLargeAction(menu->menuAction()) : addSmallAction(menu->menuAction());
    // With InstantPopup a press anywhere on the button opens the menu, and the menu's own action
    // is not triggered.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// No action is registered for the widget, so actions() does not report it.
void RibbonGroup::addSmallWidget(QWidget *widget)
{
    widget->setParent(this);
    placeSmall(widget);
}

QList<QAction *> RibbonGroup::actions() const
{
    return QWidget::actions();
}

Ribbon::Ribbon(QWidget *parent)
    : QWidget(parent), m_appMenu(new QMenu(this)), m_quickAccess(new QToolBar(this)),
      m_tabs(new QTabWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout;
    auto *appButton = new QToolButton(this);
    appButton->setText(QStringLiteral("Menu"));
    appButton->setMenu(m_appMenu);
    appButton->setPopupMode(QToolButton::InstantPopup);
    top->addWidget(appButton);
    m_quickAccess->setIconSize(QSize(kSmallIcon, kSmallIcon));
    top->addWidget(m_quickAccess, 1);
    layout->addLayout(top);
    layout->addWidget(m_tabs);
    // The fixed vertical policy holds the ribbon at its hinted height, so spare height in the
    // surrounding layout goes to its neighbours.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Ribbon::addQuickAccessAction(QAction *action)
{
    m_quickAccess->addAction(action);
}

int Ribbon::addTab(const QString &title)
{
    auto *page = new QWidget(m_tabs);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    // This stretch has to stay the last item of the row: it pushes the groups to the left, and
    // addGroup computes its insert positions from it.
    row->addStretch(1);
    return m_tabs->addTab(page, title);
}

RibbonGroup *Ribbon::addGroup(int tab, const QString &title)
{
    QWidget *page = m_tabs->widget(tab);
    // The index must come from addTab, since the cast relies on the QHBoxLayout created there.
    auto *row = static_cast<QHBoxLayout *>(page->layout());
    auto *group = new RibbonGroup(title, page);
    // Groups go before the trailing stretch, a separator between them.
    const int at = row->count() - 1;
    if (at > 0) {
        auto *line = new QFrame(page);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        row->insertWidget(at, line);
    }
    // The position is computed again because a separator has moved the stretch. The first group
    // sees one item and goes to 0 without a line; the second sees two, puts the line at 1 and
    // itself at 2, leaving the stretch at 3.
    row->insertWidget(row->count() - 1, group);
    return group;
}

// When several tabs share the title, each is searched in order and the first matching group wins;
// nullptr means none matched.
RibbonGroup *Ribbon::group(const QString &tabTitle, const QString &groupTitle) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->tabText(i) != tabTitle)
            continue;
        for (RibbonGroup *g : m_tabs->widget(i)->findChildren<RibbonGroup *>(Qt::FindDirectChildrenOnly)) {
            if (g->title() == groupTitle)
                return g;
        }
    }
    return nullptr;
}

int Ribbon::tabCount() const
{
    return m_tabs->count();
}

QString Ribbon::tabTitle(int tab) const
{
    return m_tabs->tabText(tab);
}

void Ribbon::setCurrentTab(int tab)
{
    m_tabs->setCurrentIndex(tab);
}

int Ribbon::currentTab() const
{
    return m_tabs->currentIndex();
}

} // namespace zelmo::ui
