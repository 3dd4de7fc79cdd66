#include "appcore/core/DateTimeValue.h"

#include <cmath>

namespace zelmo::datetime {

QDate epoch()
{
    return QDate(1899, 12, 30);
}

double fromDate(const QDate &date)
{
    return static_cast<double>(epoch().daysTo(date));
}

double fromDateAndTime(const QDate &date, const QTime &time)
{
    const double day = fromDate(date);
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / MillisecondsPerDay : 0.0;
    return day >= 0 ? day + fraction : day - fraction;
}

double fromDateTime(const QDateTime &dt)
{
    return fromDateAndTime(dt.date(), dt.time());
}

// Beyond this many days from 1899 no calendar date exists for us (and the
// conversion to an integer would overflow): such serials give an invalid date.
constexpr double MaxDays = 1.0e8;

QDate toDate(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > MaxDays)
        return QDate();
    return epoch().addDays(static_cast<qint64>(std::trunc(days)));
}

QTime toTime(double days)
{
    if (!std::isfinite(days))
        return QTime();
    double fraction = std::fabs(days - std::trunc(days));
    qint64 ms = std::llround(fraction * MillisecondsPerDay);
    if (ms >= 86400000)
        ms = 86399999;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime toDateTime(double days)
{
    // A fraction that rounds up to midnight belongs to the next day.
    double fraction = std::fabs(days - std::trunc(days));
    qint64 ms = std::llround(fraction * MillisecondsPerDay);
    QDate d = toDate(days);
    if (!d.isValid())
        return QDateTime();
    if (ms >= 86400000) {
        d = d.addDays(days >= 0 ? 1 : -1);
        ms = 0;
    }
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace zelmo::datetime
