#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmo {

// A signed amount with four decimals, held as a count of ten-thousandths.
// Arithmetic is exact; every rounding is explicit and done on the integer
// count (half to even), never through binary floating point.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(std::int64_t tenThousandths) { return Money(tenThousandths); }
    static constexpr Money fromUnits(std::int64_t units) { return Money(units * Scale); }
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

    constexpr Money operator-() const { return Money(-m_raw); }
    constexpr Money operator+(Money o) const { return Money(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return Money(m_raw - o.m_raw); }
    constexpr Money &operator+=(Money o) { m_raw += o.m_raw; return *this; }
    constexpr Money &operator-=(Money o) { m_raw -= o.m_raw; return *this; }
    constexpr Money operator*(std::int64_t n) const { return Money(m_raw * n); }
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
    std::int64_t m_raw = 0;
};

// Integer division of a 128-bit value rounding half to even.
std::int64_t divideHalfEven(__int128 numerator, __int128 denominator);

} // namespace zelmo
