#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QBoxLayout;
class QGridLayout;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace zelmo::ui
{

// A group of a ribbon tab: large buttons (icon over text) and small buttons
// (icon beside text, three to a column), each made from a QAction; a
// submenu is a button that drops down its actions.
class RibbonGroup : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonGroup(const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QToolButton *addLargeAction(QAction *action);
    QToolButton *addSmallAction(QAction *action);
    // A button showing `menu` (the button's text is the menu's title);
    // `large` chooses its size.
    QToolButton *addMenu(QMenu *menu, bool large = false);
    // Any widget (a status text) in the small-button flow.
    void addSmallWidget(QWidget *widget);
    QList<QAction *> actions() const;

private:
    void placeSmall(QWidget *widget);

    QString m_title;
    QBoxLayout *m_row;
    QGridLayout *m_smallGrid = nullptr;
    int m_smallCount = 0;
};

// The main window's ribbon: an application menu button, a quick-access
// toolbar and tabs of groups.
class Ribbon : public QWidget
{
    Q_OBJECT
public:
    explicit Ribbon(QWidget *parent = nullptr);

    QMenu *applicationMenu() const { return m_appMenu; }
    QToolBar *quickAccessBar() const { return m_quickAccess; }
    void addQuickAccessAction(QAction *action);

    // The tab page's groups are added with addGroup.
    int addTab(const QString &title);
    RibbonGroup *addGroup(int tab, const QString &title);
    RibbonGroup *group(const QString &tabTitle, const QString &groupTitle) const;
    int tabCount() const;
    QString tabTitle(int tab) const;
    void setCurrentTab(int tab);
    int currentTab() const;

private:
    QMenu *m_appMenu;
    QToolBar *m_quickAccess;
    QTabWidget *m_tabs;
};

} // namespace zelmo::ui
