#pragma once

#include "appcore/core/Variant.h"
#include "entitylists/CardDatasets.h"

#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QObject;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace zelmo
{
class Dataset;
class TranslatedTexts;
namespace db
{
class Connection;
}
} // namespace zelmo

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

// Binds the captions of a card to the interface language, under `prefix`
// ("@TFFicheTitre.") and the widget's name: every named button, check box
// and group box, every label named or standing for a named editor ("L" +
// the editor's name), each tab by `tabNames`, each named action of `root`'s
// children. Call it before data arrive: labels still empty show data and are
// left alone.
void translateCardTexts(TranslatedTexts *texts, const QString &prefix, QWidget *root, QTabWidget *tabs,
                        const QStringList &tabNames);

// Opens the card of a key column's record (OpenCardForField); an error is
// shown, not thrown.
void openCardOf(const QString &keyColumn, const Variant &key);

// Runs a card's command; an error goes to the standard error box and false
// is returned.
bool runCardCommand(const std::function<void()> &command);

} // namespace zelmo::entitylists
