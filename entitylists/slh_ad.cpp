/*
 * Supplies the artists lists with their catalogue of field names and with the SQL for the two
 * counts that are not columns of the main table. Each count is grouped by idad in its own common
 * table expression, limited to the keys in myselect, and joined back on alias a.
 */
#include "entitylists/slh_ad.h"

#include "entitylists/CatalogueBuilding.h"
#include "entitylists/SLStatementBuilder.h"

namespace zelmo::entitylists
{

TSLTablePtr slh_ad::BuildSLTable()
{
    return buildCatalogue("slh_ad", "idad",
                          {"idad", "nom", "prenom", "date_saisie", "datedernierecloture", "ensommeil",
                           "nbcontrats", "nbbeneficiaires"});
}

void TSmartListHelper_Ad::AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname)
{
    // The LEFT JOIN keeps artists without contracts or beneficiaries in the list; their count
    // comes out as NULL, not 0.
    rewriteComputedField(
        Sender, fieldname,
        {
            {"nbcontrats", "nc.nbcontrats", "LEFT JOIN mynbcontrats nc ON nc.idad=a.idad",
             "mynbcontrats AS (   SELECT c.idad AS idad, COUNT(*) AS nbcontrats   FROM contrats c   JOIN "
             "myselect ms ON ms.idad=c.idad   GROUP BY c.idad )"},
            {"nbbeneficiaires", "nb.nbbeneficiaires", "LEFT JOIN mynbbeneficiaires nb ON nb.idad=a.idad",
             "mynbbeneficiaires AS (   SELECT b.idad, COUNT(*) AS nbbeneficiaires   FROM beneficiaires b   "
             "JOIN myselect ms ON ms.idad=b.idad   GROUP BY b.idad )"},
        });
}

} // namespace zelmo::entitylists
