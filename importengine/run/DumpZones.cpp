/*
 * Writes one log line per zone that is either valid or has something to report: missing required
 * fields, an unset start or an unfound header pattern make it invalid. It changes no state and
 * does nothing without a log.
 */
#include "importengine/model/TImporter.h"

namespace zelmo::importengine
{

void TImporter::DumpZones()
{
    if (!OnLog)
        return;
    for (const TImpZone *z : Zones) {
        QStringList problems;
        for (const TImpZoneField *f : z->fFields) {
            if (f->Optional)
                continue;
            // A field is missing when its start is negative, when it has a start but its header
            // was not found, or when its start is 0 although its column is not "0".
            const bool missing = f->fStart < 0 || (f->fStart >= 1 && !f->ghfound) ||
                                 (f->fStart == 0 && f->fCol != QLatin1String("0"));
            if (!missing)
                continue;
            const QString mark = f->fStart == 0    ? QStringLiteral("{NotFound}")
                                 : f->fWasDisabled ? QStringLiteral("{ok}")
                                                   : QStringLiteral("{ERR}");
            problems << f->Name() + mark;
        }
        QString list = problems.join(QLatin1Char(','));
        if (z->fStart < 1)
            list = QStringLiteral("ZoneStart=%1 - %2").arg(z->fStart).arg(list);
        if (!z->fghregex.isEmpty() && !z->ghfound)
            list = QStringLiteral("ZoneGhRegex not found - ") + list;
        // A zone without problems whose isvalid is false gets no line at all. The levels named for
        // a valid zone are those of the whole import, not just its own.
        if (!list.isEmpty()) {
            Log(QStringLiteral("  Zone \"%1\" invalide: %2").arg(z->fname, list));
        } else if (z->isvalid) {
            QStringList missingLevels;
            for (const TImpLevel *l : Levels) {
                if (l->AtLeastOneZoneForThisLevel && !l->AtLeastOneZoneOk)
                    missingLevels << QStringLiteral("level %1 has no valid zone").arg(l->fname);
            }
            const QString note =
                missingLevels.isEmpty()
                    ? QString()
                    : QStringLiteral(" (") + missingLevels.join(QLatin1Char(',')) + QStringLiteral(")");
            Log(QStringLiteral("  Zone \"%1\" valide%2").arg(z->fname, note));
        }
    }
}

} // namespace zelmo::importengine
