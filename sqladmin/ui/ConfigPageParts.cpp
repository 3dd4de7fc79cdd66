/*
 * Shared building blocks for configuration pages: a grid with its navigator, a delete that asks
 * first, button sets, file choosers and a path helper. addConfigGrid lays out the widgets and ties
 * the column setup to the dataset's resets; confirmDelete can then be applied to the navigator it
 * returns. The ConfigGrid handed back holds plain pointers and owns nothing.
 */
#include "sqladmin/ui/ConfigPageParts.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"

#include <QFileDialog>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

ConfigGrid addConfigGrid(QWidget *parent, QVBoxLayout *layout, Dataset *dataset,
                         const QList<ConfigColumn> &columns, const QList<int> &buttons)
{
    ConfigGrid g;
    g.grid = new ui::GridView(parent);
    g.grid->setSource(dataset);
    // Captures the column list by value, because it runs again at later resets, long after the
    // caller's list may be gone.
    auto applyColumns = [grid = g.grid, dataset, columns] {
        for (int f = 0; f < dataset->fieldCount(); ++f) {
            const QString name = dataset->field(f).name;
            bool shown = false;
            for (const ConfigColumn &c : columns)
                if (c.field.compare(name, Qt::CaseInsensitive) == 0)
                    shown = true;
            grid->setColumnHidden(name, !shown);
        }
        // Going up from 0 places each column after those already set, so the list's order becomes
        // the display order. Read-only is only ever switched on; a column without the flag keeps
        // what the dataset says.
        for (int i = 0; i < columns.size(); ++i) {
            grid->gridModel()->setCaption(columns[i].field, columns[i].caption);
            grid->moveColumn(columns[i].field, i);
            if (columns[i].readOnly)
                dataset->setFieldReadOnly(columns[i].field, true);
        }
    };
    // The grid is the context object, so the connection ends with it. A dataset already open has
    // had its reset, hence the direct call below.
    QObject::connect(dataset, &RowSource::sourceReset, g.grid, applyColumns);
    if (dataset->isOpen())
        applyColumns();
    g.navigator = new ui::GridNavigator(parent);
    g.navigator->setDataset(dataset);
    g.navigator->setGrid(g.grid);
    g.navigator->setVisibleButtons(buttons);
    layout->addWidget(g.grid, 1);
    layout->addWidget(g.navigator);
    return g;
}

void confirmDelete(ui::GridNavigator *navigator, Dataset *dataset, const QString &question)
{
    navigator->setHandler([navigator, dataset, question](int index, bool &done) {
        if (index != ui::GridNavigator::Delete)
            return;
        // Marked as handled before any test, so that a refusal or a missing row does not fall
        // through to the navigator's own delete.
        done = true;
        if (!dataset->isOpen() || dataset->currentRow() < 0 ||
            userInteraction().ask(question, Buttons::YesCancel) != Answer::Yes)
            return;
        // A failed delete is shown to the user instead of leaving the handler as an exception.
        try {
            dataset->remove();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
        (void)navigator;
    });
}

QList<int> editButtons()
{
    using N = ui::GridNavigator;
    return {N::Insert, N::Delete, N::Post, N::Cancel, N::Refresh};
}

QList<int> postOnlyButtons()
{
    using N = ui::GridNavigator;
    return {N::Post, N::Cancel, N::Refresh};
}

FileChooser defaultOpenFileChooser()
{
    return [](const QString &title, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
    };
}

FileChooser defaultSaveFileChooser()
{
    return [](const QString &title, const QString &folder, const QString &filter) {
        return QFileDialog::getSaveFileName(nullptr, title, folder, filter);
    };
}

QString folderOfPath(const QString &path)
{
    // The furthest separator of the three wins, and it is kept. "C:\data\a.sql" has its last
    // backslash at 7 and gives "C:\data\"; "C:a.sql" gives "C:"; a bare name leaves cut at -1 and
    // gives an empty string.
    qsizetype cut = -1;
    for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, path.lastIndexOf(c));
    return cut < 0 ? QString() : path.left(cut + 1);
}

} // namespace zelmo::sqladmin
