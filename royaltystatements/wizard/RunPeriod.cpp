/*
 * Tells a period the user chose from a run since the last closing, which is marked by a fixed
 * start date, and words it for display.
 */
#include "royaltystatements/wizard/RunPeriod.h"

namespace zelmo::royaltystatements
{

QDate fromLastClosingStart()
{
    return QDate(1900, 1, 1);
}

bool isUserPeriodDate(const QDate &date)
{
    // The comparison is strict, so the marker date itself is refused.
    return date.isValid() && date > fromLastClosingStart();
}

QString runPeriodText(bool anyPeriod, const QDate &start, const QDate &end)
{
    if (!end.isValid())
        return QString();
    const QString format = QStringLiteral("dd/MM/yyyy");
    if (anyPeriod && isUserPeriodDate(start))
        return QStringLiteral("Période : du %1 au %2").arg(start.toString(format), end.toString(format));
    return QStringLiteral("Période : depuis la dernière clôture jusqu'au %1").arg(end.toString(format));
}

} // namespace zelmo::royaltystatements
