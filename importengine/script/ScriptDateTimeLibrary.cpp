/*
 * Registers the date and time routines that scripts can call. Each one is a Pascal heading paired
 * with a lambda that reads its arguments from the ScriptCall by position and leaves its answer in
 * the result or in the `var` parameters. Date-times travel as a number of days whose fraction is
 * the time of day, so the date and the time can be had by splitting one number. Building a value
 * goes through encodeDate and encodeTime, which report failure as false; the plain routines turn
 * that into a ScriptError and the Try ones into a Boolean. Text conversion is left to the
 * functions of ScriptDateText.
 */
#include "appcore/core/DateTimeValue.h"
#include "importengine/script/ScriptDateText.h"
#include "importengine/script/ScriptErrors.h"
#include "importengine/script/ScriptLibrary.h"

#include <QDateTime>

#include <cmath>

namespace zelmo::script
{

namespace
{

bool encodeDate(qint64 y, qint64 m, qint64 d, double *out)
{
    // Checked on the 64-bit values, before the casts to int below could wrap a huge number into a
    // valid one.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    const QDate date{int(y), int(m), int(d)};
    // Catches what the ranges allow but the calendar does not, such as 31 April or 29 February
    // 2023.
    if (!date.isValid())
        return false;
    *out = datetime::fromDate(date);
    return true;
}

bool encodeTime(qint64 h, qint64 m, qint64 s, qint64 ms, double *out)
{
    // With these limits the result is at least 0 and below 1: 12:00:00.000 is 43200000 ms, which
    // gives 0.5. 24:00 is refused, and so is a leap second written as 60.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return false;
    *out = double(((h * 60 + m) * 60 + s) * 1000 + ms) / datetime::MillisecondsPerDay;
    return true;
}

double now()
{
    // Takes the local time of the machine, not UTC; Date, Time and Now all start from this value.
    return datetime::fromDateTime(QDateTime::currentDateTime());
}

} // namespace

void addDateTimeLibrary(ScriptEnvironment &env)
{
    env.addRoutine(QStringLiteral("function EncodeDate(Year, Month, Day: Word): TDateTime;"),
                   [](ScriptCall &c) {
                       double d = 0;
                       // The declared types do not replace the range checks: a bad date ends the
                       // script's run here, while TryEncodeDate lets the script carry on.
                       if (!encodeDate(c.integer(0), c.integer(1), c.integer(2), &d))
                           throw ScriptError(QStringLiteral("Invalid argument to date encode"));
                       c.result = ScriptValue::fromDateTime(d);
                   });
    env.addRoutine(QStringLiteral("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;"),
                   [](ScriptCall &c) {
                       double d = 0;
                       if (!encodeTime(c.integer(0), c.integer(1), c.integer(2), c.integer(3), &d))
                           throw ScriptError(QStringLiteral("Invalid argument to time encode"));
                       c.result = ScriptValue::fromDateTime(d);
                   });
    env.addRoutine(
        QStringLiteral("function TryEncodeDate(Year, Month, Day: Word; var Date: TDateTime): Boolean;"),
        [](ScriptCall &c) {
            double d = 0;
            const bool ok = encodeDate(c.integer(0), c.integer(1), c.integer(2), &d);
            // On failure the script's variable keeps the value it had; only the Boolean tells the
            // two cases apart.
            if (ok)
                c.ref(3) = ScriptValue::fromDateTime(d);
            c.result = ScriptValue::fromBool(ok);
        });
    env.addRoutine(
        QStringLiteral("function TryEncodeTime(Hour, Min, Sec, MSec: Word; var Time: TDateTime): Boolean;"),
        [](ScriptCall &c) {
            double d = 0;
            const bool ok = encodeTime(c.integer(0), c.integer(1), c.integer(2), c.integer(3), &d);
            if (ok)
                c.ref(4) = ScriptValue::fromDateTime(d);
            c.result = ScriptValue::fromBool(ok);
        });
    env.addRoutine(
        QStringLiteral("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);"),
        [](ScriptCall &c) {
            const QDate d = datetime::toDate(c.real(0));
            // Index 0 is the date passed in, so the `var` parameters start at 1, in the order of
            // the heading.
            c.ref(1) = ScriptValue::fromInt(d.year());
            c.ref(2) = ScriptValue::fromInt(d.month());
            c.ref(3) = ScriptValue::fromInt(d.day());
        });
    env.addRoutine(
        QStringLiteral("procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);"),
        [](ScriptCall &c) {
            const QTime t = datetime::toTime(c.real(0));
            c.ref(1) = ScriptValue::fromInt(t.hour());
            c.ref(2) = ScriptValue::fromInt(t.minute());
            c.ref(3) = ScriptValue::fromInt(t.second());
            c.ref(4) = ScriptValue::fromInt(t.msec());
        });
    // Qt counts Monday as 1 and Sunday as 7. The remainder turns Sunday into 0 before the shift: 7
    // gives 1, 1 gives 2 and 6 gives 7.
    env.addRoutine(QStringLiteral("function DayOfWeek(const DateTime: TDateTime): Word;"), [](ScriptCall &c) {
        // 1 is Sunday, 7 Saturday.
        c.result = ScriptValue::fromInt(datetime::toDate(c.real(0)).dayOfWeek() % 7 + 1);
    });
    env.addRoutine(QStringLiteral("function Date: TDateTime;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromDateTime(std::floor(now())); });
    env.addRoutine(QStringLiteral("function Time: TDateTime;"), [](ScriptCall &c) {
        // The clock is read once, so that the whole days and the fraction belong to the same
        // instant.
        const double n = now();
        c.result = ScriptValue::fromDateTime(n - std::floor(n));
    });
    env.addRoutine(QStringLiteral("function Now: TDateTime;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromDateTime(now()); });
    env.addRoutine(QStringLiteral("function DateTimeToUnix(D: TDateTime): Int64;"), [](ScriptCall &c) {
        // Day 25569 gives 0 and 25569.5 gives 43200. Rounding is needed because a fraction of a
        // day is rarely exact in binary, and cutting it off could lose a second. No time zone is
        // applied in either direction.
        c.result = ScriptValue::fromInt(std::llround((c.real(0) - 25569.0) * 86400.0));
    });
    env.addRoutine(QStringLiteral("function UnixToDateTime(U: Int64): TDateTime;"), [](ScriptCall &c) {
        c.result = ScriptValue::fromDateTime(double(c.integer(0)) / 86400.0 + 25569.0);
    });
    env.addRoutine(QStringLiteral("function DateToStr(D: TDateTime): String;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromString(dateToText(c.real(0))); });
    env.addRoutine(QStringLiteral("function StrToDate(const S: String): TDateTime;"), [](ScriptCall &c) {
        double d = 0;
        // The text is quoted in the message, so the person sees which value was refused.
        if (!textToDate(c.string(0), &d))
            throw ScriptError(QStringLiteral("'%1' is not a valid date").arg(c.string(0)));
        c.result = ScriptValue::fromDateTime(d);
    });
    env.addRoutine(
        QStringLiteral("function FormatDateTime(const Fmt: String; D: TDateTime): String;"),
        [](ScriptCall &c) { c.result = ScriptValue::fromString(formatDateTime(c.string(0), c.real(1))); });
}

} // namespace zelmo::script
