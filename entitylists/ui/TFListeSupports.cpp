/*
 * Lists the releases and adds two commands to the common list window: merging the selected
 * releases and recalculating the castings. Navigator buttons and menu actions lead to the same
 * methods, while updateActionStates enables the merge and modify actions by the number of selected
 * rows. The buttons bypass those actions, so the methods must cope with an unsuitable selection
 * themselves.
 */
#include "entitylists/ui/TFListeSupports.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/services/Castings.h"
#include "appcore/ui/widgets/WaitCursor.h"
#include "entitylists/RecordDeletes.h"
#include "entitylists/slh_supports.h"
#include "entitylists/ui/TFFusionSupports.h"

#include <QAction>
#include <QMenu>

namespace zelmo::entitylists
{

TFListeSupports::TFListeSupports(const CardContext &context, QWidget *parent)
    : EntityListWindow(context,
                       {QStringLiteral("FListeSupports"), QStringLiteral("Liste des supports"),
                        QStringLiteral("supports"), QStringLiteral("s"),
                        QStringLiteral("Software\\Qel\\Zelmo\\ListReleases"), QStringLiteral("slh_supports"),
                        QStringLiteral("Supports"), QStringLiteral("idsupport"), &slh_supports::BuildSLTable,
                        &TSmartListHelper_Supports::AddFieldCallback, QStringLiteral("List templates"),
                        QStringLiteral("Modifier les modèles de liste")},
                       parent)
{
    m_cardKeys = true;
    // Both positions are kept for customButton, which tells the buttons apart by them.
    NavBtn_Merge = addNavButton(QStringLiteral("Fusionner ces supports"), 74);
    NavBtn_RecalcCastings = addNavButton(QStringLiteral("Recalculer les castings"), 21);
    m_aRecalc = new QAction(QStringLiteral("Recalculer castings"), this);
    connect(m_aRecalc, &QAction::triggered, this, [this] { aRecalculerCastingsExecute(); });
    m_aMerge = new QAction(QStringLiteral("Fusionner supports"), this);
    connect(m_aMerge, &QAction::triggered, this, [this] { aFusionnerSupportsExecute(); });
    m_aMod = new QAction(QStringLiteral("Modifier"), this);
    connect(m_aMod, &QAction::triggered, this, [this] { aModExecute(); });
}

void TFListeSupports::customButton(int position)
{
    if (position == NavBtn_Merge)
        aFusionnerSupportsExecute();
    else if (position == NavBtn_RecalcCastings)
        aRecalculerCastingsExecute();
}

void TFListeSupports::fillContextMenu(QMenu &menu)
{
    menu.addAction(m_aRecalc);
    menu.addAction(m_aMerge);
    menu.addSeparator();
}

void TFListeSupports::updateActionStates(int selectedRows)
{
    // With no row selected both actions are off, with one row only modify is on, and with two or
    // more only merge is on.
    m_aMerge->setEnabled(selectedRows > 1);
    m_aMod->setEnabled(selectedRows == 1);
}

void TFListeSupports::aAddExecute()
{
    openNewCard();
}

void TFListeSupports::aDelExecute()
{
    // The list is refreshed only after a completed delete; after any other outcome it keeps its
    // rows.
    if (deleteSelection(QStringLiteral("Supprimer ces supports ? Cette opération est irréversible !"), true,
                        false, &DeleteReleases) == DeleteOutcome::Done)
        aRefreshExecute();
}

void TFListeSupports::aFusionnerSupportsExecute()
{
    // The first text tells the user that two releases are needed. The dialog is passed as a
    // function, so nothing is constructed until mergeSelection calls it.
    mergeSelection(QStringLiteral("Vous devez sélectionner au moins 2 supports (avec Ctrl + clic)"),
                   [this] { return new TFFusionSupports(*m_context.connection, this); });
}

void TFListeSupports::aRecalculerCastingsExecute()
{
    try {
        // Declared inside the try block so that it is destroyed before the handler runs; the error
        // message therefore does not appear under this wait cursor object.
        ui::WaitCursor wait;
        // Takes no selection: the call receives the context's helpers alone, which must be set.
        RecalculCastings(*m_context.helpers);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

} // namespace zelmo::entitylists
