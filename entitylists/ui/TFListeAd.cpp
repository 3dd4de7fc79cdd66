/*
 * Shows the artists table in the common list window and adds a checkable switch for dormant
 * artists. Triggering the switch refreshes the list, and AddFilterCallback reads its state to
 * decide whether the condition that hides them goes into the statement. Deleting hands the
 * selection to the base class together with DeleteArtists.
 */
#include "entitylists/ui/TFListeAd.h"

#include "entitylists/RecordDeletes.h"
#include "entitylists/SLStatementBuilder.h"
#include "entitylists/slh_ad.h"

#include <QAction>
#include <QMenu>

namespace zelmo::entitylists
{

TFListeAd::TFListeAd(const CardContext &context, QWidget *parent)
    : EntityListWindow(context,
                       {QStringLiteral("FListeAd"), QStringLiteral("Liste des ayants droit"),
                        QStringLiteral("artists"), QStringLiteral("a"),
                        QStringLiteral("Software\\Qel\\Zelmo\\ListAD"), QStringLiteral("slh_ad"),
                        QStringLiteral("Artistes"), QStringLiteral("idad"), &slh_ad::BuildSLTable,
                        &TSmartListHelper_Ad::AddFieldCallback, QStringLiteral("List templates"),
                        QStringLiteral("Edit templates")},
                       parent)
{
    m_aVoirEnSommeil = new QAction(QStringLiteral("Voir en sommeil"), this);
    m_aVoirEnSommeil->setObjectName(QStringLiteral("aVoirEnSommeil"));
    m_aVoirEnSommeil->setCheckable(true);
    // triggered fires on a click but not on setChecked, so code that sets the check mark itself
    // must also refresh.
    connect(m_aVoirEnSommeil, &QAction::triggered, this, [this] { aRefreshExecute(); });
}

// The prefix a in the condition is the table alias given to the base constructor; change both
// together.
void TFListeAd::AddFilterCallback(TSLStatementBuilder &Sender)
{
    // A NULL ensommeil is hidden too: NOT NULL is not true.
    if (!m_aVoirEnSommeil->isChecked())
        Sender.AddWhere(QStringLiteral("NOT a.ensommeil"));
}

void TFListeAd::fillContextMenu(QMenu &menu)
{
    menu.addAction(m_aVoirEnSommeil);
    menu.addSeparator();
}

void TFListeAd::aAddExecute()
{
    openNewCard();
}

void TFListeAd::aDelExecute()
{
    // NotAsked is the one outcome that leaves the list as it is; a delete that was attempted
    // without success still refreshes.
    if (deleteSelection(
            QStringLiteral("Supprimer l'(es) artiste(s) sélectionné(s) (ainsi que les bénéficiaires et "
                           "contrats rattachés) ?"),
            false, false, &DeleteArtists) != DeleteOutcome::NotAsked)
        aRefreshExecute();
}

} // namespace zelmo::entitylists
