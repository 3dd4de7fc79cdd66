/*
 * Lists the titles and adds merging and duplicating to the common list window, through navigator
 * buttons, actions and two keyboard shortcuts. The number of selected rows decides which actions
 * are enabled. Deleting is followed by a recalculation of the castings, and duplicating copies a
 * title with its contract links in one transaction. Database errors caught here are shown as a
 * message, after which the list is still refreshed.
 */
#include "entitylists/ui/TFListeTitres.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/services/Castings.h"
#include "entitylists/RecordDeletes.h"
#include "entitylists/slh_titres.h"
#include "entitylists/ui/TFFusionTitres.h"
#include "entitylists/ui/TfrmSmartList.h"

#include <QAction>
#include <QMenu>

namespace zelmo::entitylists
{

TFListeTitres::TFListeTitres(const CardContext &context, QWidget *parent)
    : EntityListWindow(context,
                       {QStringLiteral("FListeTitres"), QStringLiteral("Liste des titres"),
                        QStringLiteral("titres"), QStringLiteral("t"),
                        QStringLiteral("Software\\Qel\\Zelmo\\ListTitres"), QStringLiteral("slh_titres"),
                        QStringLiteral("Titres"), QStringLiteral("idtitre"), &slh_titres::BuildSLTable,
                        &TSmartListHelper_Titres::AddFieldCallback, QStringLiteral("Modèles de listes"),
                        QStringLiteral("Edit list templates")},
                       parent)
{
    NavBtn_Merge = addNavButton(QStringLiteral("Fusionner ces titres"), 74);
    NavBtn_Clone = addNavButton(QStringLiteral("Dupliquer ce titre"), 46);

    m_aMerge = new QAction(QStringLiteral("Fusionner"), this);
    connect(m_aMerge, &QAction::triggered, this, [this] { aMergeExecute(); });
    m_aMod = new QAction(QStringLiteral("Modifier"), this);
    connect(m_aMod, &QAction::triggered, this, [this] { aModExecute(); });
    m_aClone = new QAction(QStringLiteral("Dupliquer ce titre"), this);
    connect(m_aClone, &QAction::triggered, this, [this] { aCloneExecute(); });

    auto *aAdd = new QAction(this);
    aAdd->setShortcut(Qt::Key_Insert);
    // The shortcut works while the focus is in this window or one of its children, the grid
    // included, and not from other windows.
    aAdd->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(aAdd, &QAction::triggered, this, [this] { aAddExecute(); });
    auto *aDel = new QAction(this);
    aDel->setShortcut(Qt::Key_Delete);
    aDel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(aDel, &QAction::triggered, this, [this] { aDelExecute(); });
    // A shortcut is active only once its action belongs to a widget; being a child object of the
    // window is not enough.
    addActions({aAdd, aDel});
}

void TFListeTitres::customButton(int position)
{
    // The buttons call the methods directly, whatever the enabled state of the matching actions.
    if (position == NavBtn_Merge)
        aMergeExecute();
    else if (position == NavBtn_Clone)
        aCloneExecute();
}

void TFListeTitres::fillContextMenu(QMenu &menu)
{
    menu.addAction(m_aMerge);
    menu.addSeparator();
}

void TFListeTitres::updateActionStates(int selectedRows)
{
    // One selected row enables modify and duplicate, two or more enable merge, and none disables
    // all three.
    m_aMerge->setEnabled(selectedRows > 1);
    m_aMod->setEnabled(selectedRows == 1);
    m_aClone->setEnabled(selectedRows == 1);
}

void TFListeTitres::aAddExecute()
{
    openNewCard();
}

void TFListeTitres::aDelExecute()
{
    const DeleteOutcome outcome = deleteSelection(
        QStringLiteral("Supprimer ce(s) titre(s) ainsi que leurs liens aux contrats et supports ?\n"
                       "Cette action est irréversible ..."),
        true, false, &DeleteTitles);
    // When nothing was attempted the links are unchanged, so neither the castings nor the list
    // need work.
    if (outcome == DeleteOutcome::NotAsked)
        return;
    // Castings follow the links that are left, whether the delete went
    // through or not.
    try {
        RecalculCastings(*m_context.helpers);
    } catch (const std::exception &e) {
        // The error is caught here so that the refresh below still happens.
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    aRefreshExecute();
}

void TFListeTitres::aMergeExecute()
{
    // The dialog is built by the function when mergeSelection asks for it; the text states the
    // minimum of two titles.
    mergeSelection(QStringLiteral("Vous devez sélectionner au moins 2 titres (avec Ctrl + clic)"),
                   [this] { return new TFFusionTitres(*m_context.connection, this); });
}

void TFListeTitres::aCloneExecute()
{
    const int source = m_frame->GetSelectedPrimaryKey();
    // Without a selected title there is nothing to copy, and the list is not refreshed.
    if (source <= 0)
        return;
    db::Connection &c = *m_context.connection;
    try {
        // Both inserts must lie between this line and commit; if either throws, commit is not
        // reached.
        db::TransactionGuard transaction(c);
        // RETURNING hands back the key the database gave the copy, which the second insert needs.
        // A title named Aria becomes "Aria (copie)"; a column missing from this list takes its
        // default instead of the source's value.
        const Variant newid = c.selectValue(
            QStringLiteral("INSERT INTO titres (nom,notes,interprete,minutage,projet,idprojet,version,label) "
                           "SELECT nom||' (copie)',notes,interprete,minutage,projet,idprojet,version,label "
                           "FROM titres WHERE idtitre=:idtitre RETURNING idtitre "),
            {{QStringLiteral("idtitre"), Variant(source)}});
        // Repeats the source's contract links under the new key: two links with ratios 60 and 40
        // give two new rows with the same ratios. A title without contracts adds no rows. Links to
        // releases are not copied.
        c.exec(QStringLiteral("INSERT INTO titrecontrat (idtitre,idcontrat,ratio) "
                              "SELECT :newid,idcontrat,ratio FROM titrecontrat WHERE idtitre=:idtitre"),
               {{QStringLiteral("newid"), newid}, {QStringLiteral("idtitre"), Variant(source)}});
        transaction.commit();
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    aRefreshExecute();
}

} // namespace zelmo::entitylists
