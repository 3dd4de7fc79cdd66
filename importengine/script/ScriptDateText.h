#pragma once

#include <QString>

namespace zelmo::script
{

// Dates as scripts write and read them: the French short date
// "dd/mm/yyyy" and Delphi's FormatDateTime patterns. A date-time is a number
// of days since 1899-12-30, the fraction being the time of day.

// "dd/mm/yyyy", followed by " hh:nn:ss" when there is a time of day.
QString dateTimeToText(double days);
QString dateToText(double days);
// Reads "d/m/y" (also with "-" or "." between the parts; a two-digit year is
// taken in 1950-2049). False when the text is not a date that exists.
bool textToDate(const QString &text, double *days);
QString formatDateTime(const QString &format, double days);

} // namespace zelmo::script
