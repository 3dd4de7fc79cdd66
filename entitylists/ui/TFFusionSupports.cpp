/*
 * Supplies MergeDialog with what is particular to releases: the wording, the query listing the
 * candidates, the key column and mergeReleases, the function handed over to do the merge. The
 * class itself adds only the grid's columns.
 */
#include "entitylists/ui/TFFusionSupports.h"

#include "appcore/ui/widgets/GridColumnSetup.h"
#include "entitylists/RecordMerge.h"

namespace zelmo::entitylists
{

// The LEFT JOIN keeps a release without a type in the list, with that cell empty; an inner join
// would hide it from the choice.
TFFusionSupports::TFFusionSupports(db::Connection &connection, QWidget *parent)
    : MergeDialog(
          connection, QStringLiteral("Fusionner des supports"),
          QStringLiteral("Vous allez fusionner des supports. L'un sera conservé et récupérera les codes, les "
                         "ventes et les liens avec les titres de ceux qui seront supprimés. Vous aurez "
                         "peut-être à dédoublonner certaines informations.\n\nVeuillez sélectionner le "
                         "support à conserver et cliquez sur \"Fusionner\""),
          QStringLiteral(
              "SELECT s.idsupport,s.nom,ts.nom AS typesupp,s.codeean,s.interprete,label,ref FROM supports s "
              "LEFT JOIN typessupports ts USING (idtypesupport) WHERE s.idsupport IN (&idlist)"),
          QStringLiteral("idsupport"), &mergeReleases, parent)
{
    setObjectName(QStringLiteral("FFusionSupports"));
}

void TFFusionSupports::setupColumns()
{
    using Col = ui::GridColumnSetup::Column;
    // These names must match the query's columns. "typesupp" is its alias for the type's name,
    // needed because the release's own name is already "nom".
    auto *columns = new ui::GridColumnSetup(grid());
    columns->setColumns({Col{QStringLiteral("nom"), QStringLiteral("Nom")},
                         Col{QStringLiteral("typesupp"), QStringLiteral("Type")},
                         Col{QStringLiteral("codeean"), QStringLiteral("UPC")},
                         Col{QStringLiteral("interprete"), QStringLiteral("Interprete")},
                         Col{QStringLiteral("label"), QStringLiteral("Label")},
                         Col{QStringLiteral("ref"), QStringLiteral("Réf")}});
}

} // namespace zelmo::entitylists
