/*
 * Works out whole calendar periods from the day it is given, without reading the clock, with both
 * bounds included.
 */
#include "royaltystatements/wizard/PeriodShortcuts.h"

namespace zelmo::royaltystatements
{

Period lastQuarter(const QDate &today)
{
    const int quarter = (today.month() - 1) / 3; // 0 to 3
    if (quarter == 0)
        return {QDate(today.year() - 1, 10, 1), QDate(today.year() - 1, 12, 31)};
    const QDate start(today.year(), (quarter - 1) * 3 + 1, 1);
    return {start, start.addMonths(3).addDays(-1)};
}

Period lastSemester(const QDate &today)
{
    if (today.month() <= 6)
        return {QDate(today.year() - 1, 7, 1), QDate(today.year() - 1, 12, 31)};
    return {QDate(today.year(), 1, 1), QDate(today.year(), 6, 30)};
}

} // namespace zelmo::royaltystatements
