#pragma once

#include <QHash>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

namespace zelmo::ui
{

class Ribbon;
class RibbonGroup;

// The parts of the main window's ribbon its code changes after building.
struct MainRibbonParts {
    QMenu *danger = nullptr;    // "Danger": shown with the SQL right
    QMenu *tarmoMenu = nullptr; // bTarmoMenu: developer mode only
    QMenu *palettes = nullptr;  // bPalettes: skins with several palettes
    QToolButton *paletteButton = nullptr;
    RibbonGroup *skinGroup = nullptr;
    QToolButton *bsVersion = nullptr;
    QLabel *bsPostgres = nullptr;
    QLabel *bsDB = nullptr;
    QToolButton *bTest = nullptr;
};

// Builds both tabs, the quick-access bar and the application menu from the
// main window's actions (by object name). A button hides with its action.
MainRibbonParts buildMainRibbon(Ribbon &ribbon, const QHash<QString, QAction *> &actions);

} // namespace zelmo::ui
