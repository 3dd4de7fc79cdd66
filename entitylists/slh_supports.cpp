/*
 * Supplies the supports lists with their catalogue of field names and with the SQL for the names
 * that are not columns of the main table, aliased s. Lookups use a LEFT JOIN, counts and category
 * names use common table expressions, and the sales flag is a subquery inside the select list.
 */
#include "entitylists/slh_supports.h"

#include "entitylists/CatalogueBuilding.h"
#include "entitylists/SLStatementBuilder.h"

namespace zelmo::entitylists
{

TSLTablePtr slh_supports::BuildSLTable()
{
    return buildCatalogue("slh_supports", "idsupport",
                          {"idsupport",
                           "idtypesupport",
                           "ref",
                           "iscoffret",
                           "iscompil",
                           "nbtitres",
                           "idprojet",
                           "codeean",
                           "editeurcompil",
                           "nom",
                           "forcenbtitrescontrolled",
                           "label",
                           "interprete",
                           "declarsppf",
                           "idcatprix",
                           "uniquesppfid",
                           "created",
                           "releasedate",
                           "declarsdrm",
                           "forcer_listetitres_decomptes",
                           "typesupport",
                           "nomprojet",
                           "nbtitresrattaches",
                           "hasventes",
                           "catprix",
                           "nbcontratsrattaches",
                           "catsup",
                           "idimport"});
}

void TSmartListHelper_Supports::AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname)
{
    // The aliases inside a common table expression are local to it: ts is titresupport within
    // mynbtitresrattaches but typessupports in the outer joins, and cs likewise changes meaning
    // around mycatsup. USING(idtypesupport) needs that column to occur once among the tables
    // joined before it, so a new join bringing in another idtypesupport could make it ambiguous.
    // The isactive test sits inside its expression, so a release with inactive contracts only
    // stays listed, with a NULL count. mycatsup does not join myselect: it groups the categories
    // of all linked releases, and the outer join picks the listed ones. EXISTS yields true or
    // false, not NULL.
    rewriteComputedField(
        Sender, fieldname,
        {
            {"nbtitresrattaches", "ntr.nbtitresrattaches",
             "LEFT JOIN mynbtitresrattaches ntr ON ntr.idsupport=s.idsupport",
             "mynbtitresrattaches AS (   SELECT ts.idsupport, COUNT(*) AS nbtitresrattaches   FROM "
             "titresupport ts   JOIN myselect ms ON ms.idsupport=ts.idsupport   GROUP BY ts.idsupport )"},
            {"nomprojet", "p.nom AS nomprojet", "LEFT JOIN projets p ON p.idprojet=s.idprojet", nullptr},
            {"typesupport", "ts.nom AS typesupport", "LEFT JOIN typessupports ts USING(idtypesupport)",
             nullptr},
            {"catprix", "cp.nom AS catprix", "LEFT JOIN categoriesprix cp ON cp.idcatprix=s.idcatprix",
             nullptr},
            {"nbcontratsrattaches", "ncr.nbcontratsrattaches",
             "LEFT JOIN mynbcontratsrattaches ncr ON ncr.idsupport=s.idsupport",
             "mynbcontratsrattaches AS (   SELECT ca.idsupport, COUNT(*) AS nbcontratsrattaches   FROM "
             "castings ca   JOIN contrats c USING(idcontrat)   JOIN myselect ms ON ms.idsupport=ca.idsupport "
             "  WHERE c.isactive   GROUP BY ca.idsupport )"},
            // Asked of each listed release alone, as the titles' flag is.
            {"hasventes", "EXISTS (SELECT 1 FROM ventes v WHERE v.idsupport=s.idsupport) AS hasventes",
             nullptr, nullptr},
            {"catsup", "cs.categories AS catsup", "LEFT JOIN mycatsup cs ON cs.idsupport=s.idsupport",
             "mycatsup AS (   SELECT idsupport,STRING_AGG(libelle,',')::VARCHAR(200) AS categories   FROM "
             "lienssupportscategories lsc   LEFT JOIN categoriessupports cs ON "
             "cs.id_categoriesupport=lsc.idcategoriesupport   GROUP BY idsupport) "},
        });
}

} // namespace zelmo::entitylists
