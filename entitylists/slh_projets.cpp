/*
 * Lists the project fields a template may name; the callback changes nothing, so the builder turns
 * them into quoted columns of the main table and adds no joins.
 */
#include "entitylists/slh_projets.h"

#include "entitylists/CatalogueBuilding.h"
#include "entitylists/SLStatementBuilder.h"

namespace zelmo::entitylists
{

TSLTablePtr slh_projets::BuildSLTable()
{
    return buildCatalogue("slh_projets", "idprojet",
                          {"idprojet", "ref", "nom", "interprete", "duree", "anneeorigine", "datesortie",
                           "label", "territoires", "notes", "idgenremusical", "gererpaliers", "created"});
}

void TSmartListHelper_Projets::AddFieldCallback(TSLStatementBuilder &, QString &)
{
}

} // namespace zelmo::entitylists
