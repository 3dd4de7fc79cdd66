/*
 * Reads numbers from loosely written text, turning what does not fit into 0, so a caller cannot
 * tell bad text from a real zero. After leading blanks the whole text must match; a trailing blank
 * or unit already gives 0. VarToFloatOrZero() is stricter: only an empty or null variant counts as
 * 0, and other values that do not convert throw.
 */
#include "appcore/core/LenientNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zelmo
{

namespace
{

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// ASCII digits only, because the callers compute the value by subtracting '0'.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

int StrToIntOrZero(const QString &text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // The prefix follows the sign: "$1F", "x1F" and "0x1F" all read as 31, "-$10" as -16.
    if (i < size && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < size && (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < size && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= size)
        return 0;
    // Magnitude up to 2^31 so that the most negative value still reads.
    constexpr long long limit = 2147483648LL;
    long long magnitude = 0;
    for (; i < size; ++i) {
        const int digit =
            base == 16 ? hexValue(text.at(i)) : (isDigit(text.at(i)) ? text.at(i).unicode() - '0' : -1);
        if (digit < 0)
            return 0;
        magnitude = magnitude * base + digit;
        // Checked after every digit, so the magnitude never grows far enough to overflow a long
        // long.
        if (magnitude > limit)
            return 0;
    }
    if (negative)
        return static_cast<int>(-magnitude);
    // 2^31 fits an int only as a negative: "-2147483648" reads, "2147483648" gives 0. "$FFFFFFFF"
    // is past the limit and gives 0, not -1.
    return magnitude == limit ? 0 : static_cast<int>(magnitude);
}

double StrToFloatOrZero(const QString &text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && isBlank(text.at(i)))
        ++i;
    // Validate the grammar here; std::from_chars then reads it without any
    // locale (it accepts neither a leading '+' nor "inf"/"nan" forms we refuse).
    std::string ascii;
    ascii.reserve(static_cast<size_t>(size - i));
    if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        if (text.at(i) == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    int mantissaDigits = 0;
    while (i < size && isDigit(text.at(i))) {
        ascii += static_cast<char>(text.at(i).unicode());
        ++mantissaDigits;
        ++i;
    }
    // A comma is rewritten as the point from_chars expects. Only one mark is taken, so "1.234,5"
    // stops at the comma and gives 0.
    if (i < size && (text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char(','))) {
        ascii += '.';
        ++i;
        while (i < size && isDigit(text.at(i))) {
            ascii += static_cast<char>(text.at(i).unicode());
            ++mantissaDigits;
            ++i;
        }
    }
    // Digits on either side of the mark count together: ".5" and "5." are numbers, a lone "." is
    // not.
    if (mantissaDigits == 0)
        return 0;
    if (i < size && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            ascii += static_cast<char>(text.at(i).unicode());
            ++i;
        }
        int exponentDigits = 0;
        while (i < size && isDigit(text.at(i))) {
            ascii += static_cast<char>(text.at(i).unicode());
            ++exponentDigits;
            ++i;
        }
        if (exponentDigits == 0)
            return 0;
    }
    if (i != size)
        return 0;
    double value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A well-formed number can still be out of range for a double: "1e999" ends here as 0.
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return 0;
    return value;
}

// Always throws, so a caller needs no return after it.
void ThrowVariantConversionError(const Variant &value, const char *targetType)
{
    throw std::invalid_argument("Could not convert variant of type (" + value.typeName().toStdString() +
                                ") into type (" + targetType + ")");
}

double VarToFloatOrZero(const Variant &value)
{
    if (value.isEmptyOrNull())
        return 0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    // A value that is present but not numeric is reported rather than passed off as 0.
    if (!ok)
        ThrowVariantConversionError(value, "Double");
    return d;
}

} // namespace zelmo
