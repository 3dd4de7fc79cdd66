/*
 * Renders a workbook cell as text according to its kind, with dates and zero-padded whole numbers
 * treated apart from plain numbers.
 */
#include "importengine/readers/CellValue.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/NumberText.h"

#include <cmath>

namespace zelmo::readers
{

QString CellValue::toText() const
{
    switch (kind) {
    case Kind::Blank:
        return {};
    case Kind::Text:
    case Kind::Error:
        return text;
    case Kind::Boolean:
        return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Number:
        break;
    }
    // Serials of years 1 to 9999 only: anything beyond is shown as the number it is.
    if (date && number > -693594.0 && number < 2958466.0) {
        const QDate d = datetime::toDate(number);
        const QTime t = datetime::toTime(number);
        // A time of midnight is dropped: serial 45292 gives "2024-01-01", 45292.5 gives
        // "2024-01-01 12:00:00".
        if (t == QTime(0, 0))
            return d.toString(Qt::ISODate);
        return QStringLiteral("%1 %2").arg(d.toString(Qt::ISODate), t.toString(Qt::ISODate));
    }
    QString digits = numbertext::fromDouble(number);
    // With five padded digits, 42 becomes "00042". Zero, negative and fractional numbers keep
    // their plain form.
    if (paddedDigits > digits.size() && number > 0 && number == std::trunc(number))
        digits.prepend(QString(paddedDigits - digits.size(), QLatin1Char('0')));
    return digits;
}

} // namespace zelmo::readers
