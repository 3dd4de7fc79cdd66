/*
 * Turns clicks on a row of tool buttons into row moves and edits on a dataset, and shows the
 * current position as text. A click runs through click(), which gives the handler the first say,
 * then lets runStandard() act and shows a message if that throws. updateInfo() rebuilds the text
 * from the dataset, or from the grid when there is no dataset; the signals connected by
 * setDataset() and setGrid() call it too. A button's number is also its position in m_buttons, so
 * that list has to stay in index order.
 */
#include "appcore/ui/widgets/GridNavigator.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/db/DbError.h"
#include "appcore/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <exception>

namespace zelmo::ui
{

namespace
{

// One entry of kStandard, whose order has to match the Button enum: the constructor reads entry i
// for button i, so swapping two entries gives a button the wrong hint and icon.
struct Standard {
    const char *hint;
    QStyle::StandardPixmap icon;
};

// The hints the windows show; French like the rest of the interface.
const Standard kStandard[GridNavigator::FirstCustom] = {
    {"Premier", QStyle::SP_MediaSkipBackward},
    {"Page précédente", QStyle::SP_MediaSeekBackward},
    {"Précédent", QStyle::SP_ArrowLeft},
    {"Suivant", QStyle::SP_ArrowRight},
    {"Page suivante", QStyle::SP_MediaSeekForward},
    {"Dernier", QStyle::SP_MediaSkipForward},
    {"Ajouter", QStyle::SP_FileDialogNewFolder},
    {"Ajouter à la fin", QStyle::SP_FileDialogNewFolder},
    {"Supprimer", QStyle::SP_TrashIcon},
    {"Ouvrir/modifier", QStyle::SP_FileDialogDetailedView},
    {"Enregistrer", QStyle::SP_DialogSaveButton},
    {"Annuler", QStyle::SP_DialogCancelButton},
    {"Actualiser", QStyle::SP_BrowserReload},
    {"Aller au signet", QStyle::SP_ArrowUp},
    {"Poser un signet", QStyle::SP_ArrowDown},
    {"Filtrer", QStyle::SP_FileDialogContentsView},
};

// Rows moved by PriorPage and NextPage, whatever number of rows the grid has on screen.
constexpr int kPage = 20;

} // namespace

GridNavigator::GridNavigator(QWidget *parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_info(new QLabel(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    for (int i = 0; i < FirstCustom; ++i) {
        auto *b = new QToolButton(this);
        b->setIcon(style()->standardIcon(kStandard[i].icon));
        b->setToolTip(QString::fromUtf8(kStandard[i].hint));
        b->setAutoRaise(true);
        // The number is captured by value, so the button keeps reporting its own index after the
        // loop has moved on.
        connect(b, &QToolButton::clicked, this, [this, i] { click(i); });
        m_layout->addWidget(b);
        m_buttons << b;
    }
    m_layout->addWidget(m_info);
    m_layout->addStretch(1);
    // Has to follow the loop, because setVisibleButtons() indexes m_buttons for each standard
    // number.
    setVisibleButtons({First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh});
    updateInfo();
}

void GridNavigator::setDataset(Dataset *dataset)
{
    // Drops the connections to the previous dataset, which would otherwise go on refreshing the
    // text. m_dataset is a QPointer, so it is null here if that dataset has already been
    // destroyed.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        connect(dataset, &Dataset::currentRowChanged, this, &GridNavigator::updateInfo);
        connect(dataset, &RowSource::sourceReset, this, &GridNavigator::updateInfo);
        connect(dataset, &RowSource::rowsInserted, this, &GridNavigator::updateInfo);
        connect(dataset, &RowSource::rowsRemoved, this, &GridNavigator::updateInfo);
    }
    updateInfo();
}

void GridNavigator::setGrid(GridView *grid)
{
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
    m_grid = grid;
    if (grid) {
        // Over a plain result (no dataset) the info follows the grid itself.
        connect(grid, &GridView::currentSourceRowChanged, this, &GridNavigator::updateInfo);
        QAbstractItemModel *rows = grid->filterModel();
        connect(rows, &QAbstractItemModel::modelReset, this, &GridNavigator::updateInfo);
        connect(rows, &QAbstractItemModel::layoutChanged, this, &GridNavigator::updateInfo);
        connect(rows, &QAbstractItemModel::rowsInserted, this, &GridNavigator::updateInfo);
        connect(rows, &QAbstractItemModel::rowsRemoved, this, &GridNavigator::updateInfo);
    }
    updateInfo();
}

void GridNavigator::setVisibleButtons(const QList<int> &indexes)
{
    // Walks the standard buttons alone: custom buttons keep their visibility, and numbers from
    // FirstCustom up in the list have no effect.
    for (int i = 0; i < FirstCustom; ++i)
        m_buttons[i]->setVisible(indexes.contains(i));
}

void GridNavigator::setButtonHint(int index, const QString &hint)
{
    if (QToolButton *b = button(index))
        b->setToolTip(hint);
}

int GridNavigator::addCustomButton(const QString &hint, const QIcon &icon)
{
    // The hint is the key: asking again with the same hint returns the existing index and ignores
    // the new icon. Changing a custom button's hint through setButtonHint() therefore also changes
    // what is matched here.
    for (int i = FirstCustom; i < m_buttons.size(); ++i) {
        if (m_buttons[i]->toolTip() == hint)
            return i;
    }
    // The constructor has filled positions 0 to 15, so the first custom button gets 16, which is
    // FirstCustom.
    const int index = int(m_buttons.size());
    auto *b = new QToolButton(this);
    b->setToolTip(hint);
    b->setIcon(icon);
    if (icon.isNull())
        b->setText(hint);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, index] { click(index); });
    // Inserting at the label's position keeps custom buttons after the earlier ones and before the
    // info text.
    m_layout->insertWidget(m_layout->indexOf(m_info), b);
    m_buttons << b;
    return index;
}

QToolButton *GridNavigator::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void GridNavigator::setInfoVisible(bool visible)
{
    m_info->setVisible(visible);
}

QString GridNavigator::infoText() const
{
    return m_info->text();
}

void GridNavigator::updateInfo()
{
    int count = m_dataset ? m_dataset->rowCount() : 0;
    int current = m_dataset ? m_dataset->currentRow() : -1;
    // Without a dataset the position is the one among the grid's rows. Ungrouped, the view's row
    // number is that position; grouped, a row number counts within its parent, so the focused
    // source row is looked up in the display order instead.
    if (!m_dataset && m_grid) {
        count = m_grid->visibleRowCount();
        const int focused = m_grid->focusedSourceRow();
        if (focused < 0)
            current = -1;
        else if (m_grid->view()->model() == m_grid->filterModel())
            current = m_grid->view()->currentIndex().row();
        else
            current = m_grid->visibleSourceRows().indexOf(focused);
    }
    // Positions are shown from 1, so row 4 of 12 reads "5 / 12" and no current row (-1) reads "0 /
    // 12".
    m_info->setText(QStringLiteral("%1 / %2").arg(current + 1).arg(count));
}

void GridNavigator::click(int index)
{
    bool done = false;
    if (m_handler)
        m_handler(index, done);
    // Custom buttons have no standard action, so for them the handler is all there is.
    if (!done && index < FirstCustom) {
        try {
            runStandard(index);
        } catch (const std::exception &e) {
            // Moving, inserting or editing first posts the pending row.
            const db::FailedAction action = index == Delete    ? db::FailedAction::Delete
                                            : index == Refresh ? db::FailedAction::Load
                                            : index == Cancel  ? db::FailedAction::Other
                                                               : db::FailedAction::Save;
            userInteraction().showMessage(db::failureMessage(action, e), MessageKind::Error);
        }
    }
    updateInfo();
}

void GridNavigator::runStandard(int index)
{
    Dataset *ds = m_dataset;
    if (!ds || !ds->isOpen())
        return;
    // -1 for an empty dataset, which First, Next, NextPage and Last then pass on as "no row".
    const int last = ds->rowCount() - 1;
    const int current =
        m_grid && m_grid->focusedSourceRow() >= 0 ? m_grid->focusedSourceRow() : ds->currentRow();
    switch (index) {
    case First:
        ds->setCurrentRow(std::min(0, last));
        break;
    case PriorPage:
        // The result is kept inside the rows: from row 7 this gives max(0, -13) = 0, and NextPage
        // from row 40 of 50 gives min(49, 60) = 49.
        ds->setCurrentRow(std::max(0, current - kPage));
        break;
    case Prior:
        ds->setCurrentRow(std::max(0, current - 1));
        break;
    case Next:
        ds->setCurrentRow(std::min(last, current + 1));
        break;
    case NextPage:
        ds->setCurrentRow(std::min(last, current + kPage));
        break;
    case Last:
        ds->setCurrentRow(last);
        break;
    case Insert:
    case Append:
        ds->insert();
        break;
    case Delete:
        // The row test comes first, so the question is not asked when there is nothing to delete.
        if (ds->currentRow() >= 0 && userInteraction().ask(QStringLiteral("Supprimer l'enregistrement ?"),
                                                           Buttons::YesNo) == Answer::Yes)
            ds->remove();
        break;
    case Edit:
        ds->edit();
        break;
    case Post:
        ds->post();
        break;
    case Cancel:
        ds->cancel();
        break;
    case Refresh:
        ds->refresh();
        break;
    // GotoBookmark, SetBookmark and Filter end here: they do something only through the handler.
    default:
        break;
    }
}

} // namespace zelmo::ui
