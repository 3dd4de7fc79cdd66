#pragma once

#include "appcore/core/Variant.h"

#include <QString>

namespace zelmo
{

// Lenient number readers: malformed text gives 0, never an error. None of
// them depends on the user's locale.

// Optional leading blanks, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X" ("$1F" is 31). Any
// other or trailing character, an empty text or a value outside the signed
// 32-bit range gives 0.
int StrToIntOrZero(const QString &text);

// Every ',' is read as '.'; then optional leading blanks, optional sign,
// digits with an optional fraction and exponent ("3,5" is 3.5). Anything else,
// trailing characters and thousands separators included, gives 0.
double StrToFloatOrZero(const QString &text);

// 0 for a Null or Empty variant, else its value as a double. Text that is no
// number throws std::invalid_argument, as a failed variant conversion does.
double VarToFloatOrZero(const Variant &value);

// Throws std::invalid_argument "Could not convert variant of type (String)
// into type (Double)", the error of a variant that cannot take a type.
[[noreturn]] void ThrowVariantConversionError(const Variant &value, const char *targetType);

} // namespace zelmo
