#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace zelmo::numbertext
{

// Numbers written as text for the program to read again (a value handed from
// one step of an import to the next, a key looked up, a pattern tested). One
// fixed form whatever the user's locale: no group separator, "." before the
// decimals, a whole number as its digits, other numbers in the shortest form
// that reads back to the same double, never with an exponent. Not for
// showing numbers to users.

// "1500", "1500.25", "0.0001", "-3"; "nan", "inf" and "-inf" for what is no number.
QString fromDouble(double value);
QString fromInteger(qint64 value);

// A number in that form, or with "," before the decimals, with an optional
// sign and exponent and blanks around it. No group separator, nothing else
// around it; a result that is not finite is no number.
std::optional<double> toDouble(QStringView text);

} // namespace zelmo::numbertext
