/*
 * Supplies MergeDialog with what is particular to titles: the wording, the query listing the
 * candidates, the key column and mergeTitles, the function handed over to do the merge. The class
 * itself adds only the grid's columns.
 */
#include "entitylists/ui/TFFusionTitres.h"

#include "appcore/ui/widgets/GridColumnSetup.h"
#include "entitylists/RecordMerge.h"

namespace zelmo::entitylists
{

// The query must return "idtitre", as that name is also passed on as the key column.
TFFusionTitres::TFFusionTitres(db::Connection &connection, QWidget *parent)
    : MergeDialog(
          connection, QStringLiteral("Fusionner des titres"),
          QStringLiteral("Vous allez fusionner des titres. Celui qui sera conservé récupérera les codes, les "
                         "ventes et les liens avec les contrats et supports de ceux qui seront supprimés. "
                         "Vous aurez peut-être à dédoublonner certaines informations.\n\nVeuillez "
                         "sélectionner le titre à conserver et cliquez sur \"Fusionner\""),
          QStringLiteral(
              "SELECT idtitre,nom,isrc,interprete,version,label FROM titres WHERE idtitre IN (&idlist)"),
          QStringLiteral("idtitre"), &mergeTitles, parent)
{
    setObjectName(QStringLiteral("FFusionTitres"));
}

void TFFusionTitres::setupColumns()
{
    using Col = ui::GridColumnSetup::Column;
    // The names must match the query's columns. The key is listed too, last, which helps to tell
    // apart titles whose other columns are the same.
    auto *columns = new ui::GridColumnSetup(grid());
    columns->setColumns({Col{QStringLiteral("nom"), QStringLiteral("nom")},
                         Col{QStringLiteral("isrc"), QStringLiteral("isrc")},
                         Col{QStringLiteral("interprete"), QStringLiteral("interprete")},
                         Col{QStringLiteral("version"), QStringLiteral("version")},
                         Col{QStringLiteral("label"), QStringLiteral("label")},
                         Col{QStringLiteral("idtitre"), QStringLiteral("idtitre")}});
}

} // namespace zelmo::entitylists
