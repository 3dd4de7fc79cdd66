/*
 * Keeps decimal amounts exact on a 64-bit count of ten-thousandths. Text is gathered into a
 * 128-bit integer and brought to four decimals, and a double takes the same path through its
 * shortest decimal text. Rounding, formatting, multiplication and division share divideHalfEven,
 * which holds both the tie rule and the range check, while truncation is plain integer division.
 */
#include "appcore/core/Money.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace zelmo
{

namespace
{

constexpr std::int64_t pow10(int n)
{
    std::int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::int64_t divideHalfEven(__int128 numerator, __int128 denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    __int128 q = numerator / denominator;
    __int128 r = numerator % denominator;
    if (r < 0) {
        r = -r;
    }
    // Comparing twice the remainder with the denominator finds ties without fractions: 25 / 10 is
    // a tie with an even q and stays 2, 35 / 10 goes from 3 to 4.
    const __int128 twice = 2 * r;
    if (twice > denominator || (twice == denominator && (q % 2 != 0))) {
        // The direction comes from the numerator because q may be 0 and carry no sign: -7 / 10
        // truncates to 0 and becomes -1.
        q += numerator < 0 ? -1 : 1;
    }
    if (q > INT64_MAX || q < INT64_MIN)
        throw MoneyOverflow();
    return static_cast<std::int64_t>(q);
}

void Money::throwOverflow()
{
    throw MoneyOverflow();
}

std::optional<Money> Money::parse(std::string_view text)
{
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    __int128 digits = 0;
    int decimals = 0;
    bool seenSeparator = false;
    bool anyDigit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            digits = digits * 10 + (c - '0');
            if (seenSeparator)
                ++decimals;
            // Tested after each digit, so that the next multiplication by ten and the later
            // scaling stay inside 128 bits.
            if (digits > (__int128(1) << 100))
                return std::nullopt;
        } else if ((c == '.' || c == ',') && !seenSeparator) {
            seenSeparator = true;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    __int128 value;
    if (decimals <= 4) {
        value = digits * pow10(4 - decimals);
    } else if (decimals - 4 > 30) {
        // The digits stay within 2^100, below 10^31: so many decimals past
        // the fourth leave less than half a unit, and 10^(decimals - 4)
        // would not fit the divisor.
        value = 0;
    } else {
        __int128 div = 1;
        for (int i = 4; i < decimals; ++i)
            div *= 10;
        value = divideHalfEven(digits, div);
    }
    if (value > INT64_MAX)
        return std::nullopt;
    return Money(static_cast<std::int64_t>(negative ? -value : value));
}

std::optional<Money> Money::fromDouble(double value)
{
    // Only NaN differs from itself. The bounds keep the scaled count within 9.2e18, just under the
    // 64-bit limit.
    if (!(value == value) || value > 9.2e14 || value < -9.2e14)
        return std::nullopt;
    // The shortest text that reads back as the same double is the decimal the
    // user meant; rounding that text avoids 2.675 becoming 2.67.
    char buf[64];
    // Fixed notation is required because parse refuses an exponent.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc())
        return std::nullopt;
    return parse(std::string_view(buf, res.ptr - buf));
}

Money Money::roundedHalfEven(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const std::int64_t step = pow10(4 - decimals);
    // Raw 12350 at 2 decimals is 123.5 steps, a tie that goes to 124 and gives 12400. The checked
    // multiplication throws when rounding up leaves the range.
    return Money(divideHalfEven(m_raw, step)) * step;
}

Money Money::truncated(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const std::int64_t step = pow10(4 - decimals);
    return Money((m_raw / step) * step);
}

std::string Money::toString(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    const std::int64_t step = pow10(4 - decimals);
    const std::int64_t scaled = divideHalfEven(m_raw, step);
    // The sign is read after rounding, so raw -40 at 2 decimals prints "0.00" without a minus.
    const bool negative = scaled < 0;
    // Unsigned negation also works for the lowest 64-bit value, which has no signed positive
    // counterpart.
    const unsigned long long absval =
        negative ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
    const unsigned long long unit = static_cast<unsigned long long>(pow10(decimals));
    std::string out = negative ? "-" : "";
    out += std::to_string(absval / unit);
    if (decimals > 0) {
        char frac[24];
        std::snprintf(frac, sizeof frac, "%0*llu", decimals, absval % unit);
        out += '.';
        out += frac;
    }
    return out;
}

Money Money::multipliedBy(Money factor) const
{
    // Both counts carry the scale, so one is divided out: 15000 * 22500 / 10000 is 33750, or
    // 3.3750.
    return Money(divideHalfEven(static_cast<__int128>(m_raw) * factor.m_raw, Scale));
}

std::optional<Money> Money::dividedBy(Money divisor) const
{
    if (divisor.m_raw == 0)
        return std::nullopt;
    // Scaling first keeps four decimals: 1 / 3 is 10000 * 10000 / 30000, rounded to 3333.
    return Money(divideHalfEven(static_cast<__int128>(m_raw) * Scale, divisor.m_raw));
}

} // namespace zelmo
