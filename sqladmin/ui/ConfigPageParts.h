#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class QVBoxLayout;

namespace zelmo
{
class Dataset;
namespace db
{
class Connection;
}
namespace ui
{
class GridView;
class GridNavigator;
} // namespace ui
} // namespace zelmo

namespace zelmo::sqladmin
{

// A grid over a dataset with its navigator below, as every reference page
// of the configuration shows them.
struct ConfigGrid {
    ui::GridView *grid = nullptr;
    ui::GridNavigator *navigator = nullptr;
};

struct ConfigColumn {
    QString field;
    QString caption;
    bool readOnly = false;
};

// Puts a grid of `dataset` with `columns` (every other column hidden) and a
// navigator showing `buttons` into `layout`.
ConfigGrid addConfigGrid(QWidget *parent, QVBoxLayout *layout, Dataset *dataset,
                         const QList<ConfigColumn> &columns, const QList<int> &buttons);

// The navigator's delete asks `question` first (warning, Yes and Cancel);
// anything but Yes keeps the row, silently.
void confirmDelete(ui::GridNavigator *navigator, Dataset *dataset, const QString &question);

// Navigator buttons: add, delete, post, cancel, refresh; or post, cancel, refresh.
QList<int> editButtons();
QList<int> postOnlyButtons();

// The file dialogs of the configuration (title, start folder, filter; empty
// when cancelled); tests put their own answer in place.
using FileChooser =
    std::function<QString(const QString &title, const QString &folder, const QString &filter)>;
FileChooser defaultOpenFileChooser();
FileChooser defaultSaveFileChooser();

// The folder part of a path: up to its last slash, backslash or colon.
QString folderOfPath(const QString &path);

} // namespace zelmo::sqladmin
