/*
 * Lists the projects in the common list window, with creation and deletion of records. A completed
 * delete refreshes the list and then the shared project lookup.
 */
#include "entitylists/ui/TFListeProjets.h"

#include "appcore/startup/GlobalTables.h"
#include "entitylists/slh_projets.h"

namespace zelmo::entitylists
{

TFListeProjets::TFListeProjets(const CardContext &context, QWidget *parent)
    : EntityListWindow(context,
                       {QStringLiteral("FListeProjets"), QStringLiteral("Liste des projets"),
                        QStringLiteral("projets"), QStringLiteral("s"),
                        QStringLiteral("Software\\Qel\\Zelmo\\ListProjects"), QStringLiteral("slh_projets"),
                        QStringLiteral("Projets"), QStringLiteral("idprojet"), &slh_projets::BuildSLTable,
                        &TSmartListHelper_Projets::AddFieldCallback, QStringLiteral("List templates"),
                        QStringLiteral("Edit lilst templates")},
                       parent)
{
    // Set after the base constructor has run, so the base class can act on it only later.
    m_cardKeys = true;
}

void TFListeProjets::aAddExecute()
{
    openNewCard();
}

void TFListeProjets::aDelExecute()
{
    // The name idprojets must match the &idprojets marker in the statement. Any outcome other than
    // Done leaves both the list and the lookup untouched.
    if (deleteSelection(QStringLiteral("Supprimer ce(s) projet(s) ?"), false, false,
                        {QStringLiteral("DELETE FROM projets WHERE idprojet IN (&idprojets)")},
                        QStringLiteral("idprojets")) != DeleteOutcome::Done)
        return;
    aRefreshExecute();
    // The lookup tables are optional in the context, hence the null test; refreshing qProjets
    // keeps deleted projects from lingering in it.
    if (m_context.lookups)
        m_context.lookups->refreshLookup(QStringLiteral("qProjets"));
}

} // namespace zelmo::entitylists
