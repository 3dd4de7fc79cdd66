/*
 * Supplies the beneficiaires lists with their catalogue of field names and rewrites three of those
 * names into SQL. The other names pass through the callback unchanged and become quoted columns of
 * the main table under alias b.
 */
#include "entitylists/slh_beneficiaires.h"

#include "entitylists/CatalogueBuilding.h"
#include "entitylists/SLStatementBuilder.h"

namespace zelmo::entitylists
{

TSLTablePtr slh_beneficiaires::BuildSLTable()
{
    return buildCatalogue("slh_beneficiaires", "idbeneficiaire",
                          {"idbeneficiaire",
                           "idad",
                           "nom",
                           "pseudo",
                           "adr1",
                           "adr2",
                           "adr3",
                           "calcchargessociales",
                           "prelevementsource",
                           "isetranger",
                           "issociete",
                           "calctva",
                           "proratan",
                           "proratad",
                           "numsecu",
                           "enanglais",
                           "objetdecompte",
                           "adr4",
                           "adr5",
                           "email",
                           "numerocomptable",
                           "numtvaintracomm",
                           "nomad",
                           "nbcontrats"});
}

void TSmartListHelper_Beneficiaires::AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname)
{
    // An entry gives the field, its select expression, the join and the common table expression it
    // needs, with nullptr where there is none. The alias in 'a.nom AS nomad' keeps the artist's
    // name apart from the beneficiary's own nom in the result. enanglais is a real column,
    // rewritten so that NULL reads as FALSE. nbcontrats counts the liencontratbenef rows of the
    // beneficiary and is NULL when there are none.
    rewriteComputedField(Sender, fieldname,
                         {
                             {"nomad", "a.nom AS nomad", "LEFT JOIN artists a ON a.idad=b.idad", nullptr},
                             {"nbcontrats", "nbc.nbcontrats AS nbcontrats",
                              "LEFT JOIN mynbcontrats nbc ON nbc.idbeneficiaire=b.idbeneficiaire",
                              "mynbcontrats AS (   SELECT lcb.idbeneficiaire, COUNT(*) AS nbcontrats   FROM "
                              "liencontratbenef lcb   JOIN myselect ms ON "
                              "ms.idbeneficiaire=lcb.idbeneficiaire   GROUP BY lcb.idbeneficiaire )"},
                             {"enanglais", "COALESCE(b.enanglais,FALSE) AS enanglais", nullptr, nullptr},
                         });
}

} // namespace zelmo::entitylists
