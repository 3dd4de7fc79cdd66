#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace zelmo::ui
{
class GridNavigator;
class GridView;
} // namespace zelmo::ui

namespace zelmo::entitylists
{

// A tab of a card holding one grid and, when asked, its navigator under it.
struct GridPage {
    QWidget *page = nullptr;
    QVBoxLayout *layout = nullptr;
    ui::GridView *grid = nullptr;
    ui::GridNavigator *navigator = nullptr;
};
GridPage addGridPage(QTabWidget *tabs, const QString &caption, const QString &gridName, bool withNavigator);

// A text editor with its object name.
QLineEdit *namedLineEdit(const char *name, QWidget *parent);

// Runs a card's command; an error goes to the standard error box and false
// is returned.
bool runCardCommand(const std::function<void()> &command);

} // namespace zelmo::entitylists
