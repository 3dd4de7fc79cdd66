/*
 * Lists the sales behind a search form: the window opens on a search tab, and the tab with the
 * grid stays hidden until a refresh has run. A search request triggers that refresh, during which
 * AddFilterCallback lets the panel add its criteria to the statement. The joins are recorded in
 * state shared through TSmartListHelper_Ventes, so it is reset before the criteria are added.
 * Further commands delete, duplicate or change the selected sales in bulk.
 */
#include "entitylists/ui/TFListeVentes.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/widgets/GridFilterModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/slh_ventes.h"
#include "entitylists/ui/SalesSearchPanel.h"
#include "entitylists/ui/TFMassSaleChanges.h"
#include "entitylists/ui/TfrmSmartList.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace zelmo::entitylists
{

TFListeVentes::TFListeVentes(const CardContext &context, QWidget *parent)
    : EntityListWindow(context,
                       {QStringLiteral("FListeVentes"), QStringLiteral("Liste des ventes"),
                        QStringLiteral("ventes"), QStringLiteral("v"),
                        QStringLiteral("Software\\Qel\\Zelmo\\ListeVentes"), QStringLiteral("slh_ventes"),
                        QStringLiteral("Ventes"), QStringLiteral("idvente"), &slh_ventes::BuildSLTable,
                        &TSmartListHelper_Ventes::AddFieldCallback, QStringLiteral("Modèles de liste"),
                        QStringLiteral("Edit list templates")},
                       parent)
{
    m_panel = new SalesSearchPanel(*m_context.connection, m_context.lookups, this);
    // A failure to fill the panel's lists is reported but does not stop the window from being
    // built.
    try {
        m_panel->openLists();
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    connect(m_panel, &SalesSearchPanel::searchRequested, this, [this] { aRefreshExecute(); });

    // The frame moves from the window's layout to the second tab.
    layout()->removeWidget(m_frame);
    // The tab order matters: aRefreshExecute addresses the grid's tab as index 1, and the search
    // is index 0.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("lcMainGroup"));
    auto *scroll = new QScrollArea(m_tabs);
    scroll->setWidget(m_panel);
    scroll->setWidgetResizable(true);
    m_tabs->addTab(scroll, QStringLiteral("Recherche"));
    m_tabs->addTab(m_frame, QStringLiteral("Ventes"));
    // Hidden until the first refresh, as there is no search result to show before it.
    m_tabs->setTabVisible(1, false);
    m_tabs->setCurrentIndex(0);
    layout()->addWidget(m_tabs);

    NavBtn_Clone = addNavButton(QStringLiteral("Dupliquer cette vente"), 46);
    m_bToggleFilter = new QAction(QStringLiteral("Surfiltrage"), this);
    m_bToggleFilter->setObjectName(QStringLiteral("BToggleFilter"));
    m_bToggleFilter->setCheckable(true);
    // setChecked does not emit triggered, so this state reaches the filter model through the call
    // in aRefreshExecute.
    m_bToggleFilter->setChecked(true);
    connect(m_bToggleFilter, &QAction::triggered, this, [this] { BToggleFilterClick(); });
    m_aMassModify = new QAction(QStringLiteral("Modification par lot"), this);
    m_aMassModify->setObjectName(QStringLiteral("aMassModify"));
    connect(m_aMassModify, &QAction::triggered, this, [this] { aMassModifyExecute(); });
}

// Does nothing, so this override starts no build when the window is first shown; the panel's
// search request does that.
void TFListeVentes::firstShow()
{
}

void TFListeVentes::AddFilterCallback(TSLStatementBuilder &Sender)
{
    // The frame may rebuild on its own (columns chosen, layout): every build
    // starts without the joins of the previous one.
    TSmartListHelper_Ventes::Reset();
    // Must come after the reset, otherwise the joins of these criteria would be forgotten again.
    m_panel->AddFilterCallback(Sender);
}

void TFListeVentes::aRefreshExecute()
{
    // The joins the search adds must be added again by this build.
    TSmartListHelper_Ventes::Reset();
    EntityListWindow::aRefreshExecute();
    // Applies the switch to the filter model after the build, as no click has done so at the first
    // refresh.
    BToggleFilterClick();
    m_tabs->setTabVisible(1, true);
    m_tabs->setCurrentIndex(1);
}

void TFListeVentes::BToggleFilterClick()
{
    // The check mark is passed on as it is: checked, the filter model takes its distinct values
    // from the filtered rows.
    m_frame->vList()->filterModel()->setDistinctValuesOfFilteredRows(m_bToggleFilter->isChecked());
}

void TFListeVentes::customButton(int position)
{
    if (position == NavBtn_Clone)
        aDupliquerExecute();
}

void TFListeVentes::fillContextMenu(QMenu &menu)
{
    menu.addAction(m_bToggleFilter);
    menu.addAction(m_aMassModify);
    menu.addSeparator();
}

void TFListeVentes::aAddExecute()
{
    openNewCard();
}

void TFListeVentes::aDelExecute()
{
    // Read before the question, so the sales deleted are those selected when the command was
    // started.
    const QString selection = m_frame->GetSelectionAsString();
    if (selection.isEmpty())
        return;
    if (userInteraction().ask(QStringLiteral("Supprimer ces fiches vente ?"), Buttons::YesNo) != Answer::Yes)
        return;
    try {
        // The routine shows "Erreur SQL" itself before passing the error on.
        m_context.helpers->ExecRequeteP(
            QStringLiteral("DELETE FROM ventes WHERE idvente = ANY (:idventes::INT[])"),
            {QStringLiteral("idventes")}, {Variant(QLatin1Char('{') + selection + QLatin1Char('}'))});
    } catch (const std::exception &) {
        // The rows are presumed still there, so the list keeps its content and selection.
        return;
    }
    aRefreshExecute();
}

void TFListeVentes::aDupliquerExecute()
{
    const int source = m_frame->GetSelectedPrimaryKey();
    if (source <= 0)
        return;
    // Copies the full row without naming its columns, so columns added to the table later are
    // copied too. The #= operator of the hstore extension replaces fields in the record: idvente
    // takes the next sequence value and date_saisie becomes NULL. Copying sale 12 when the
    // sequence gives 90 thus inserts row 90, otherwise equal to 12.
    if (!m_context.helpers->OpenRequeteP(
            QStringLiteral(
                "INSERT INTO ventes SELECT (subalias).* FROM (   SELECT t #= hstore('idvente', "
                "nextval(pg_get_serial_sequence('ventes','idvente'))::TEXT)            #= "
                "hstore('date_saisie', NULL)   AS subalias   FROM ventes t   WHERE idvente=:idvente ) "
                "sub RETURNING idvente "),
            {QStringLiteral("idvente")}, {Variant(source)}))
        return;
    // The key from RETURNING is read from the query that OpenRequeteP has just opened, so no other
    // statement may be run through it in between.
    const Variant created = m_context.helpers->qAlter().firstValue();
    if (!created.isNull())
        OpenCardForField(QStringLiteral("idvente"), created);
}

void TFListeVentes::aMassModifyExecute()
{
    // Taken before the dialog opens, so the number it announces and the rows changed afterwards
    // come from the same selection.
    const QVector<qint64> keys = m_frame->GetSelectedKeys();
    TFMassSaleChanges dialog(*m_context.connection, m_context.lookups, this);
    dialog.Label1()->setText(
        QStringLiteral("ATTENTION vous allez modifier %1 ligne(s) de vente").arg(keys.size()));
    int result = QDialog::Rejected;
    // When the hook is set it replaces exec, and the dialog is not run modally here. The hook must
    // accept the dialog itself for the changes to be written, since a new dialog's result is
    // Rejected.
    if (beforeMassModify) {
        beforeMassModify(dialog);
        result = dialog.result();
    } else {
        result = dialog.exec();
    }
    if (result != QDialog::Accepted)
        return;
    try {
        // The dialog supplies the changes and keys the sales they apply to; an exception ends in a
        // message.
        applyMassSaleChanges(*m_context.connection, dialog.rows(), keys);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

} // namespace zelmo::entitylists
