/*
 * Removes duplicate track-listing rows with a single self-joining DELETE, once the user has
 * confirmed.
 */
#include "appcore/maintenance/TrackListingDedup.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/translation/ResourceStrings.h"

namespace zelmo
{

bool DedoublonneTitreSupport(QueryHelpers &helpers)
{
    const QString question =
        resourceString(QStringLiteral("Main"), QStringLiteral("Ask_DedoublonnerTitreSupport"));
    if (helpers.interaction().ask(question, Buttons::YesCancel) != Answer::Yes)
        return false;
    // Rows 4, 7 and 9 of one pair: 7 and 9 each find a smaller key and go, 4 finds none and stays.
    // A row with a null title or release matches nothing and is kept.
    return helpers.ExecRequete(
        QStringLiteral(" DELETE FROM titresupport WHERE idtitresupport IN (    SELECT ts1.idtitresupport    "
                       "FROM titresupport ts1    JOIN titresupport ts2 ON ts1.idtitre=ts2.idtitre AND "
                       "ts1.idsupport=ts2.idsupport AND ts1.idtitresupport>ts2.idtitresupport )"));
}

} // namespace zelmo
