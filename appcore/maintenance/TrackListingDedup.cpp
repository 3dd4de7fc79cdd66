#include "appcore/maintenance/TrackListingDedup.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/QueryHelpers.h"

namespace zelmo
{

bool DedoublonneTitreSupport(QueryHelpers &helpers)
{
    const QString question = QStringLiteral(
        "Cette procédure dédoublonne les titres présents dans les supports (qui apparaissent généralement "
        "lors des fusions de supports).\r\n\r\nVoulez-vous effectuer cette opération ?");
    if (userInteraction().ask(question, Buttons::YesCancel) != Answer::Yes)
        return false;
    return helpers.ExecRequete(
        QStringLiteral(" DELETE FROM titresupport WHERE idtitresupport IN (    SELECT ts1.idtitresupport    "
                       "FROM titresupport ts1    JOIN titresupport ts2 ON ts1.idtitre=ts2.idtitre AND "
                       "ts1.idsupport=ts2.idsupport AND ts1.idtitresupport>ts2.idtitresupport )"));
}

} // namespace zelmo
