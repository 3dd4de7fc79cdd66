#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zelmo {

// Date-times travel as a floating number of days since 1899-12-30, the
// fraction being the time of day. For dates before that day the whole part
// is negative while the fraction still counts forward from midnight
// (-1.25 is 1899-12-29 06:00).
namespace datetime {

constexpr double MillisecondsPerDay = 86400000.0;

QDate epoch();
// Calendar arithmetic without QDate, for the paths that convert a date on
// every line of a statement. The days since 1899-12-30 of a proleptic
// Gregorian date: false for a date that does not exist or a year outside
// 1 to 9999. And the date of a day count: false outside those years.
bool daysFromCivil(int year, int month, int day, qint64 *days);
bool civilFromDays(qint64 days, int *year, int *month, int *day);
double fromDate(const QDate &date);
double fromDateTime(const QDateTime &dt);
double fromDateAndTime(const QDate &date, const QTime &time);
QDate toDate(double days);
QTime toTime(double days);
QDateTime toDateTime(double days);

} // namespace datetime
} // namespace zelmo
