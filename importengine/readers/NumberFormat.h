#pragma once

#include <QString>

namespace zelmo::readers
{

// What a cell's number format says about how its number reads.
struct NumberFormatKind {
    bool percent = false;
    bool date = false;
    int paddedDigits = 0; // whole numbers shown with leading zeros up to this many digits
};

// The most digits a zero-padding format is remembered with (a GTIN has 14).
constexpr int MaxPaddedDigits = 15;

// The kind of a built-in format id of Excel (9 and 10 are percentages;
// 14 to 22, 27 to 36, 45 to 47 and 50 to 58 dates and times).
NumberFormatKind builtinNumberFormatKind(int id);
// The kind of a format code: "%" outside quoted text is a percentage; a
// date or time part (y, m, d, h, s) outside quotes and [colour] tags a date;
// a first section made of zeros only ("0000000000000", up to
// MaxPaddedDigits) pads whole numbers to that many digits.
NumberFormatKind numberFormatCodeKind(const QString &code);

} // namespace zelmo::readers
