/*
 * Supplies the contrats lists with their catalogue of field names and with the SQL for the names
 * that come from other tables. Company, artist and contract nature are plain lookups through a
 * LEFT JOIN; the title count, beneficiary count and beneficiary names are aggregated in common
 * table expressions restricted to myselect.
 */
#include "entitylists/slh_contrats.h"

#include "entitylists/CatalogueBuilding.h"
#include "entitylists/SLStatementBuilder.h"

namespace zelmo::entitylists
{

TSLTablePtr slh_contrats::BuildSLTable()
{
    // The computed names at the end of the list, from nomsociete on, also need their entry in
    // AddFieldCallback: a catalogue name the callback leaves alone is taken for a column of the
    // main table.
    return buildCatalogue("slh_contrats", "idcontrat",
                          {"idcontrat",
                           "idsociete",
                           "idad",
                           "territoire",
                           "datedebut",
                           "datefin",
                           "pctretours",
                           "pctretourssupcourts",
                           "abatsupcourts",
                           "baseredevance",
                           "qtereserve",
                           "qpsynchro",
                           "soldeanterieur",
                           "lettrage",
                           "numero",
                           "abatcompil",
                           "idnaturecontrat",
                           "categoriesupport",
                           "abattementcategorie",
                           "tauxmini",
                           "memocontrat",
                           "date_saisie",
                           "equivtitre",
                           "isactive",
                           "datefinreversements",
                           "notes",
                           "equivstream",
                           "nbmoisreintegrationreserves",
                           "datedebutreversements",
                           "nomsociete",
                           "nomad",
                           "libellenaturecontrat",
                           "nbtitres",
                           "nbbenefs",
                           "nomsbenefs"});
}

void TSmartListHelper_Contrats::AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname)
{
    // The aggregates are grouped by idcontrat before they are joined, so they add at most one row
    // per contract. Joining the link tables directly would show a contract with 3 titles and 2
    // beneficiaries 6 times. DISTINCT merges equal names: beneficiaries A, B and B give nbbenefs 3
    // but nomsbenefs 'A, B'. A template may ask for several of these fields at once, so their join
    // aliases must stay different from each other and from c.
    rewriteComputedField(
        Sender, fieldname,
        {
            {"nomsociete", "soc.nom AS nomsociete", "LEFT JOIN societes soc ON soc.idsociete=c.idsociete",
             nullptr},
            {"nomad", "a.nom AS nomad", "LEFT JOIN artists a ON a.idad=c.idad", nullptr},
            {"libellenaturecontrat", "nc.libelle AS libellenaturecontrat",
             "LEFT JOIN naturescontrats nc ON nc.idnaturecontrat=c.idnaturecontrat", nullptr},
            {"nbtitres", "nbt.nbtitres AS nbtitres", "LEFT JOIN mynbtitres nbt ON nbt.idcontrat=c.idcontrat",
             "mynbtitres AS (   SELECT tc.idcontrat, COUNT(*) AS nbtitres   FROM titrecontrat tc   JOIN "
             "myselect ms ON ms.idcontrat=tc.idcontrat   GROUP BY tc.idcontrat )"},
            {"nbbenefs", "nbb.nbbenefs AS nbbenefs", "LEFT JOIN mynbbenefs nbb ON nbb.idcontrat=c.idcontrat",
             "mynbbenefs AS (   SELECT lcb.idcontrat, COUNT(*) AS nbbenefs   FROM liencontratbenef lcb   "
             "JOIN myselect ms ON ms.idcontrat=lcb.idcontrat   GROUP BY lcb.idcontrat )"},
            {"nomsbenefs", "nomsb.nomsbenefs AS nomsbenefs",
             "LEFT JOIN mynomsbenefs nomsb ON nomsb.idcontrat=c.idcontrat",
             "mynomsbenefs AS (   SELECT lcb.idcontrat, STRING_AGG(DISTINCT b.nom,', ') AS nomsbenefs   FROM "
             "liencontratbenef lcb   JOIN beneficiaires b USING(idbeneficiaire)   JOIN myselect ms ON "
             "ms.idcontrat=lcb.idcontrat   GROUP BY lcb.idcontrat )"},
        });
}

} // namespace zelmo::entitylists
