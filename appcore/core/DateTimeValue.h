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
double fromDate(const QDate &date);
double fromDateTime(const QDateTime &dt);
double fromDateAndTime(const QDate &date, const QTime &time);
QDate toDate(double days);
QTime toTime(double days);
QDateTime toDateTime(double days);

} // namespace datetime
} // namespace zelmo
