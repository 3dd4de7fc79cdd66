/*
 * Lists the contracts and lets the user duplicate one of them. The duplicate action starts
 * disabled and follows the selection: it is enabled while exactly one row is selected. Since a
 * build replaces the grid's selection model, aRefreshExecute connects to the new one after the
 * base class has rebuilt the list. A copy or an attempted delete ends in another refresh.
 */
#include "entitylists/ui/TFListeContrats.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/CloneContrat.h"
#include "entitylists/RecordDeletes.h"
#include "entitylists/slh_contrats.h"
#include "entitylists/ui/TfrmSmartList.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTreeView>

namespace zelmo::entitylists
{

TFListeContrats::TFListeContrats(const CardContext &context, QWidget *parent)
    : EntityListWindow(context,
                       {QStringLiteral("FListeContrats"), QStringLiteral("Liste des contrats"),
                        QStringLiteral("contrats"), QStringLiteral("c"),
                        QStringLiteral("Software\\Qel\\Zelmo\\ListContracts"), QStringLiteral("slh_contrats"),
                        QStringLiteral("Contrats"), QStringLiteral("idcontrat"), &slh_contrats::BuildSLTable,
                        &TSmartListHelper_Contrats::AddFieldCallback, QStringLiteral("List templates"),
                        QStringLiteral("Edit list templates")},
                       parent)
{
    NavBtn_Clone = addNavButton(QStringLiteral("Dupliquer ce contrat"), 46);
    m_aCloneContract = new QAction(QStringLiteral("Dupliquer ce contrat"), this);
    m_aCloneContract->setEnabled(false);
    connect(m_aCloneContract, &QAction::triggered, this, [this] { aCloneContractExecute(); });
}

void TFListeContrats::aRefreshExecute()
{
    EntityListWindow::aRefreshExecute();
    // The grid's selection model is new after each build.
    QItemSelectionModel *selection = m_frame->vList()->view()->selectionModel();
    // The comparison avoids a second connection when a refresh keeps the same model, which would
    // run the update twice for one change.
    if (selection && selection != m_watchedSelection) {
        m_watchedSelection = selection;
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                [this] { updateActionStates(selectedCount()); });
    }
    // A new build may change the selection without a signal reaching this window, so the state is
    // also set directly.
    updateActionStates(selectedCount());
}

void TFListeContrats::customButton(int position)
{
    // The navigator button does not go through the action, so its enabled state is tested here:
    // with 0 or 2 rows selected the button does nothing.
    if (position == NavBtn_Clone && m_aCloneContract->isEnabled())
        aCloneContractExecute();
}

void TFListeContrats::updateActionStates(int selectedRows)
{
    m_aCloneContract->setEnabled(selectedRows == 1);
}

void TFListeContrats::aAddExecute()
{
    openNewCard();
}

void TFListeContrats::aDelExecute()
{
    if (deleteSelection(QStringLiteral("Supprimer ce(s) contrat(s) ?\nCette action est irréversible ..."),
                        true, true, &DeleteContracts) != DeleteOutcome::NotAsked)
        aRefreshExecute();
}

void TFListeContrats::aCloneContractExecute()
{
    const int key = m_frame->GetSelectedPrimaryKey();
    // A key of 0 or less means there is no contract to copy.
    if (key <= 0)
        return;
    CloneContrat(*m_context.connection, key, userInteraction());
    // Refreshing makes the grid read the table again, and through the override it also reconnects
    // to the selection.
    aRefreshExecute();
}

} // namespace zelmo::entitylists
