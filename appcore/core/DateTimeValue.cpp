#include "appcore/core/DateTimeValue.h"

#include <cmath>

namespace zelmo::datetime {

QDate epoch()
{
    static const QDate day(1899, 12, 30);
    return day;
}

double fromDate(const QDate &date)
{
    return static_cast<double>(epoch().daysTo(date));
}

namespace {

// 1970-01-01, where the civil-day arithmetic below counts from, is this
// many days after 1899-12-30.
constexpr qint64 UnixEpochDays = 25569;
// Days from 1899-12-30 to 0001-01-01 and to 9999-12-31.
constexpr qint64 FirstDay = -693593;
constexpr qint64 LastDay = 2958465;

bool isLeap(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

} // namespace

// Howard Hinnant's days-from-civil and civil-from-days, on eras of 400 years.
bool daysFromCivil(int year, int month, int day, qint64 *days)
{
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    if (day > monthDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0))
        return false;
    const qint64 y = year - (month <= 2 ? 1 : 0);
    const qint64 era = y / 400; // y >= 0 here
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    *days = era * 146097 + doe - 719468 + UnixEpochDays;
    return true;
}

bool civilFromDays(qint64 days, int *year, int *month, int *day)
{
    if (days < FirstDay || days > LastDay)
        return false;
    const qint64 z = days - UnixEpochDays + 719468; // >= 0 from year 1 on
    const qint64 era = z / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = m;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    return true;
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
