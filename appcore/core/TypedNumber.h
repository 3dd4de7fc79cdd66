#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace zelmo
{

// Numbers as a user types them on a French workstation, or as a person
// writes them in a workbook cell: an optional sign, digits with blanks
// (also no-break ones) between thousands, and one decimal separator, ','
// or '.' alike ("0,9234", "0.95", "1 234,5", "-3"); a '%' or '€' at either
// end and blanks around are allowed. Anything else ("1OO", "abc", "1.234,5",
// "1e3", an empty text) gives nothing. Never depends on the locale.
std::optional<double> readTypedNumber(QStringView typed);

// The number as the user reads and types it back: a ',' before the
// decimals, no grouping, every digit the value holds (shortest round-trip
// form, never an exponent), or rounded to `decimals` when that is 0 or more.
QString typedNumberText(double value, int decimals = -1);

} // namespace zelmo
