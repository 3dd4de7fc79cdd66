#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelmo
{

// A signed amount with four decimals, held as a count of ten-thousandths.
// Arithmetic is exact; every rounding is explicit and done on the integer
// count (half to even), never through binary floating point.
class Money
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromUnits(std::int64_t units) { return Money(Scale) * units; }
    // Parses "-12.3456", "12,5", "+3", "1e3" is refused. More than four
    // decimals are rounded half to even. Blanks around the text are allowed.
    static std::optional<Money> parse(std::string_view text);
    // The nearest amount to a floating value, rounded half to even on its
    // shortest decimal text (so 2.675 is taken as written, not as 2.67499..).
    static std::optional<Money> fromDouble(double value);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / Scale; }

    // Rounds to `decimals` places (0..4), ties to even.
    Money roundedHalfEven(int decimals) const;
    Money roundedToCents() const { return roundedHalfEven(2); }
    // Drops the digits past `decimals` places (towards zero).
    Money truncated(int decimals) const;

    // "-12.3400" with `decimals` places (0..4), always a dot, rounding half to even.
    std::string toString(int decimals = 4) const;

    // Arithmetic past the range (about ±922 trillion) throws MoneyOverflow.
    constexpr Money operator-() const { return Money() - *this; }
    constexpr Money operator+(Money o) const
    {
        std::int64_t r = 0;
        if (__builtin_add_overflow(m_raw, o.m_raw, &r))
            throwOverflow();
        return Money(r);
    }
    constexpr Money operator-(Money o) const
    {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(m_raw, o.m_raw, &r))
            throwOverflow();
        return Money(r);
    }
    constexpr Money &operator+=(Money o) { return *this = *this + o; }
    constexpr Money &operator-=(Money o) { return *this = *this - o; }
    constexpr Money operator*(std::int64_t n) const
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(m_raw, n, &r))
            throwOverflow();
        return Money(r);
    }
    // Product of two amounts, rounded half to even to four decimals.
    Money multipliedBy(Money factor) const;
    // Quotient rounded half to even to four decimals; nullopt on division by zero.
    std::optional<Money> dividedBy(Money divisor) const;

    // Spelled out rather than defaulted through <=>: moc cannot parse
    // <compare>, and every Q_OBJECT header that reaches this one would trip on it.
    constexpr bool operator==(Money o) const { return m_raw == o.m_raw; }
    constexpr bool operator!=(Money o) const { return m_raw != o.m_raw; }
    constexpr bool operator<(Money o) const { return m_raw < o.m_raw; }
    constexpr bool operator<=(Money o) const { return m_raw <= o.m_raw; }
    constexpr bool operator>(Money o) const { return m_raw > o.m_raw; }
    constexpr bool operator>=(Money o) const { return m_raw >= o.m_raw; }

private:
    constexpr explicit Money(std::int64_t raw) : m_raw(raw) {}
    [[noreturn]] static void throwOverflow();
    std::int64_t m_raw = 0;
};

// Raised by arithmetic whose result does not fit in an amount.
class MoneyOverflow : public std::overflow_error
{
public:
    MoneyOverflow() : std::overflow_error("Montant hors limites") {}
};

// Integer division of a 128-bit value rounding half to even; throws
// MoneyOverflow when the quotient does not fit in 64 bits.
std::int64_t divideHalfEven(__int128 numerator, __int128 denominator);

} // namespace zelmo
