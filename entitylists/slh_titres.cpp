/*
 * Describes the columns of the titles lists: a catalogue of the field names a template may use,
 * and the SQL that stands behind the five computed ones. Each computed entry carries a field name,
 * its select expression, the join it needs and the WITH query that join reads, with null for a
 * part it has no use for. The expressions rely on alias t for the main table and on a WITH query
 * myselect that supplies the listed idtitre values.
 */
#include "entitylists/slh_titres.h"

#include "entitylists/CatalogueBuilding.h"
#include "entitylists/SLStatementBuilder.h"

namespace zelmo::entitylists
{

TSLTablePtr slh_titres::BuildSLTable()
{
    return buildCatalogue(
        "slh_titres", "idtitre",
        {"idtitre",          "nom",         "notes",     "isrc",      "interprete", "minutage",
         "projet",           "date_saisie", "idprojet",  "version",   "label",      "upc",
         "uniquesppfid",     "declarsppf",  "nomprojet", "hasventes", "idimport",   "nbcontrats",
         "nbcontratsactifs", "nbsupports"});
}

void TSmartListHelper_Titres::AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname)
{
    // The three counts are grouped by idtitre, so each join finds at most one row and cannot
    // multiply the list. A title with three contracts, one of them active, shows 3 in nbcontrats
    // and 1 in nbcontratsactifs. A title without a matching row shows NULL, not 0, because of the
    // LEFT JOIN.
    rewriteComputedField(
        Sender, fieldname,
        {
            {"nbcontrats", "nc.nbcontrats", "LEFT JOIN mynbcontrats nc ON nc.idtitre=t.idtitre",
             "mynbcontrats AS (   SELECT tc.idtitre, COUNT(*) AS nbcontrats   FROM titrecontrat tc   JOIN "
             "contrats c USING(idcontrat)   JOIN myselect ms ON ms.idtitre=tc.idtitre   GROUP BY tc.idtitre "
             ")"},
            {"nbcontratsactifs", "nca.nbcontratsactifs",
             "LEFT JOIN mynbcontratsactifs nca ON nca.idtitre=t.idtitre",
             "mynbcontratsactifs AS (   SELECT tc.idtitre, COUNT(*) AS nbcontratsactifs   FROM titrecontrat "
             "tc   JOIN contrats c USING(idcontrat)   JOIN myselect ms ON ms.idtitre=tc.idtitre   WHERE "
             "c.isactive   GROUP BY tc.idtitre )"},
            {"nbsupports", "ns.nbsupports", "LEFT JOIN mynbsupports ns ON ns.idtitre=t.idtitre",
             "mynbsupports AS (   SELECT ts.idtitre, COUNT(*) AS nbsupports   FROM titresupport ts   JOIN "
             "myselect ms ON ms.idtitre=ts.idtitre   GROUP BY ts.idtitre )"},
            // Asked of each listed title alone: one probe of the sales' title index per row, never a
            // pass over every title of the table.
            {"hasventes", "EXISTS (SELECT 1 FROM ventes v WHERE v.idtitre=t.idtitre) AS hasventes", nullptr,
             nullptr},
            {"nomprojet", "np.nom AS nomprojet", "LEFT JOIN projets np ON np.idprojet=t.idprojet", nullptr},
        });
}

} // namespace zelmo::entitylists
