/*
 * Lists the payees and adds printing of one payee's report to the common list window. The
 * navigator button and the menu action both end in aImprimeFicheBenefExecute, which looks the
 * report up in the registry by name and calls its opener with the selected key. The report may not
 * be registered, so its presence is checked when the window is built and again at each print.
 */
#include "entitylists/ui/TFListeBeneficiaires.h"

#include "appcore/services/ReportOpeners.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "entitylists/slh_beneficiaires.h"
#include "entitylists/ui/TfrmSmartList.h"

#include <QAction>
#include <QMenu>

namespace zelmo::entitylists
{

namespace
{
const QString kPayeeReport = QStringLiteral("FicheBeneficiaire");
}

TFListeBeneficiaires::TFListeBeneficiaires(const CardContext &context, QWidget *parent)
    : EntityListWindow(context,
                       {QStringLiteral("FListeBeneficiaires"), QStringLiteral("Liste des bénéficiaires"),
                        QStringLiteral("beneficiaires"), QStringLiteral("b"),
                        QStringLiteral("Software\\Qel\\Zelmo\\ListBeneficiaries"),
                        QStringLiteral("slh_beneficiaires"), QStringLiteral("Bénéficiaires"),
                        QStringLiteral("idbeneficiaire"), &slh_beneficiaires::BuildSLTable,
                        &TSmartListHelper_Beneficiaires::AddFieldCallback, QStringLiteral("List templates"),
                        QStringLiteral("Edit list templates")},
                       parent)
{
    // The returned position is kept because customButton receives a position and compares it with
    // this one.
    NavBtn_Print = addNavButton(QStringLiteral("Imprimer la fiche de ce bénéficiaire"), 29);
    m_aPrint = new QAction(QStringLiteral("Imprimer fiche"), this);
    connect(m_aPrint, &QAction::triggered, this, [this] { aImprimeFicheBenefExecute(); });
    // The payee report belongs to the statements; until it is registered
    // the command says when it comes.
    if (!reportOpener(kPayeeReport)) {
        // The state is set once, here: an opener registered later does not enable the action of a
        // window already open.
        m_aPrint->setEnabled(false);
        m_aPrint->setToolTip(ui::kNotYetAvailable);
    }
}

void TFListeBeneficiaires::customButton(int position)
{
    // The button does not pass through m_aPrint, so its disabled state does not stop this path;
    // the check in the print method does.
    if (position == NavBtn_Print)
        aImprimeFicheBenefExecute();
}

void TFListeBeneficiaires::fillContextMenu(QMenu &menu)
{
    menu.addAction(m_aPrint);
    menu.addSeparator();
}

void TFListeBeneficiaires::aAddExecute()
{
    openNewCard();
}

void TFListeBeneficiaires::aDelExecute()
{
    // The statement's &idb marker and the name idb passed after it belong together; rename both or
    // neither.
    if (deleteSelection(QStringLiteral("Supprimer ce(s) bénéficiaire(s) ?\nCette action est irréversible !"),
                        true, true,
                        {QStringLiteral("DELETE FROM beneficiaires WHERE idbeneficiaire IN (&idb); ")},
                        QStringLiteral("idb")) != DeleteOutcome::NotAsked)
        aRefreshExecute();
}

void TFListeBeneficiaires::aImprimeFicheBenefExecute()
{
    const ReportOpener *opener = reportOpener(kPayeeReport);
    const int key = m_frame->GetSelectedPrimaryKey();
    // Without an opener, or with a key of 0 or less, printing silently does nothing.
    if (opener && key > 0)
        (*opener)(key);
}

} // namespace zelmo::entitylists
