/*
 * Turns day numbers into French date text, and date text back into day numbers. The number is
 * first split into a QDate and a QTime, and the texts are built from those two. formatDateTime
 * walks its pattern from left to right, one run of equal letters at a time, and hands the patterns
 * that ask for a standard form to dateToText or dateTimeToText. The state it carries from run to
 * run is whether the last field was an hour, which settles whether an m means minutes or months.
 */
#include "importengine/script/ScriptDateText.h"

#include "appcore/core/DateTimeValue.h"
#include "importengine/script/ScriptErrors.h"

#include <QRegularExpression>

#include <cmath>

namespace zelmo::script
{

namespace
{

const char *const shortMonths[] = {"janv.", "févr.", "mars",  "avr.", "mai",  "juin",
                                   "juil.", "août",  "sept.", "oct.", "nov.", "déc."};
const char *const longMonths[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                  "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const char *const shortDays[] = {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};
const char *const longDays[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};

QString pad(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// Day and month names exist only for a date the calendar can hold.
QString nameOf(const char *const names[], int number)
{
    // Qt gives 0 as the month and weekday of an invalid date, which would index before the table.
    // Valid numbers start at 1, hence the shift by one below.
    if (number < 1)
        throw ScriptError(QStringLiteral("Invalid argument to date encode"));
    return QString::fromUtf8(names[number - 1]);
}

// Counts the characters equal to c from i on, in either case. c must already be lower case: for
// "MMmm" and c = 'm' the result is 4.
int runLength(const QString &f, int i, QChar c)
{
    int n = 0;
    while (i + n < f.size() && f.at(i + n).toLower() == c)
        ++n;
    return n;
}

} // namespace

QString dateToText(double days)
{
    return datetime::toDate(days).toString(QStringLiteral("dd/MM/yyyy"));
}

QString dateTimeToText(double days)
{
    const QTime t = datetime::toTime(days);
    // Midnight counts as having no time of day: 45000.0 gives the date alone, 45000.5 adds "
    // 12:00:00".
    if (t.msecsSinceStartOfDay() == 0)
        return dateToText(days);
    return dateToText(days) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

bool textToDate(const QString &text, double *days)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{1,4})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    int y = m.captured(3).toInt();
    // The number of digits written decides, not the value: 49 becomes 2049 and 50 becomes 1950,
    // but 049 stays the year 49.
    if (m.captured(3).size() <= 2)
        y += y < 50 ? 2000 : 1900;
    const QDate d(y, m.captured(2).toInt(), m.captured(1).toInt());
    // The pattern lets 31/02/2024 through; the calendar refuses it. *days is left untouched on
    // either false return.
    if (!d.isValid())
        return false;
    *days = datetime::fromDate(d);
    return true;
}

QString formatDateTime(const QString &f, double days)
{
    const QDate date = datetime::toDate(days);
    const QTime time = datetime::toTime(days);
    // Looked up before the walk because the marker usually follows the hour it changes, as in
    // "h:nn am/pm".
    const bool twelveHours = f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                             f.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    QString out;
    bool lastWasHour = false;
    int i = 0;
    while (i < f.size()) {
        const QChar c = f.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = f.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the pattern as literal text.
            const int stop = end < 0 ? int(f.size()) : end;
            out += f.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Must come before the letter runs, or the m of the marker would be read as a month or
        // minute field.
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        const int n = runLength(f, i, lc);
        if (lc == QLatin1Char('d')) {
            if (n == 1 || n == 2)
                out += pad(date.day(), n);
            else if (n == 3)
                out += nameOf(shortDays, date.dayOfWeek());
            else if (n == 4)
                out += nameOf(longDays, date.dayOfWeek());
            else if (n == 5)
                out += dateToText(days);
            else
                out += formatDateTime(QStringLiteral("dddd d mmmm yyyy"), days);
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // In "hh:mm" the colon leaves the flag set, so mm gives minutes; in "dd/mm" the day
            // has cleared it, so mm gives the month. Three or more m give a month name even after
            // an hour.
            if (lastWasHour && n <= 2)
                out += pad(time.minute(), n);
            else if (n <= 2)
                out += pad(date.month(), n);
            else if (n == 3)
                out += nameOf(shortMonths, date.month());
            else
                out += nameOf(longMonths, date.month());
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            int h = time.hour();
            if (twelveHours) {
                // On the twelve-hour clock 13 becomes 1, while 0 and 12 both show as 12.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += pad(h, std::min(n, 2));
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += pad(time.minute(), std::min(n, 2));
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += pad(time.second(), std::min(n, 2));
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            out += n >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
            lastWasHour = false;
        } else if (lc == QLatin1Char('t')) {
            out += time.toString(n >= 2 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
            lastWasHour = false;
        } else if (lc == QLatin1Char('c') && n == 1) {
            out += dateTimeToText(days);
            lastWasHour = false;
        } else {
            // Separators and unknown letters are copied as written and leave lastWasHour alone. A
            // run holds at least one character, so the loop moves on in every case.
            out += f.mid(i, n);
        }
        i += n;
    }
    return out;
}

} // namespace zelmo::script
