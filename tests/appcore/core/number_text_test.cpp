/*
 * Checks that numbertext writes a number in one form whatever the locale, and reads its own output
 * back to the same double. Each test hands its body to underCAndFrench, which runs it under C
 * defaults and again under French ones, so a routine that leaned on Qt's or the C library's locale
 * would differ between the two passes. Both locales are process-wide state, and the helper leaves
 * them at C.
 */
#include "appcore/core/NumberText.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace zelmo;

namespace
{

// Runs `check` under the C locale and then under a French default locale
// (Qt's and the C library's), restoring C after.
template <typename Check> void underCAndFrench(Check check)
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
    {
        SCOPED_TRACE("C");
        check();
    }
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // setlocale returns null and changes nothing where fr_FR.UTF-8 is not installed; this pass
    // then exercises Qt's French default alone.
    std::setlocale(LC_ALL, "fr_FR.UTF-8");
    {
        SCOPED_TRACE("French");
        check();
    }
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

} // namespace

TEST(NumberText, WritesOneFormWhateverTheLocale)
{
    underCAndFrench([] {
        // Exponents are spelled out, so 1e-7 gives 0.0000001, and negative zero loses its sign.
        // The sum 0.1 + 0.2 is not the double nearest 0.3, so it needs all 17 digits to read back
        // unchanged.
        const std::pair<double, const char *> cases[] = {
            {999.5, "999.5"},
            {1000, "1000"},
            {1500.25, "1500.25"},
            {1234567.5, "1234567.5"},
            {100000, "100000"},
            {1000000, "1000000"},
            {3760120000000, "3760120000000"},
            {-125, "-125"},
            {-0.0, "0"},
            {0.1, "0.1"},
            {0.1 + 0.2, "0.30000000000000004"},
            {1e-7, "0.0000001"},
            {1e20, "100000000000000000000"},
            {std::numeric_limits<double>::quiet_NaN(), "nan"},
            {std::numeric_limits<double>::infinity(), "inf"},
        };
        for (const auto &[value, text] : cases)
            EXPECT_EQ(numbertext::fromDouble(value), QLatin1String(text)) << value;
        // The value does not fit in 32 bits, so a narrowing on the way would change the text.
        EXPECT_EQ(numbertext::fromInteger(-5000000000), QStringLiteral("-5000000000"));
    });
}

TEST(NumberText, ReadsBackWhatItWritesAndCommaDecimals)
{
    underCAndFrench([] {
        for (double v : {999.5, 1000.0, 1500.25, 1234567.5, 0.30000000000000004, 1e-7, -3.75, 1e20})
            EXPECT_EQ(numbertext::toDouble(numbertext::fromDouble(v)), v) << v;
        const std::pair<const char *, double> read[] = {
            {"1500,25", 1500.25},
            {" 12 ", 12},
            {"-1.5e3", -1500},
            {"+7", 7},
        };
        for (const auto &[text, value] : read)
            EXPECT_EQ(numbertext::toDouble(QString::fromLatin1(text)), value) << text;
        // Group separators are refused, including U+202F, the narrow no-break space. "nan" and
        // "inf" do not read back although fromDouble writes them, and 1e400 is beyond the range of
        // a double.
        for (const char *bad :
             {"", " ", "1 000", "1\u202f000", "1,000.5", "12a", "abc", "nan", "inf", "1e400"})
            EXPECT_FALSE(numbertext::toDouble(QString::fromUtf8(bad)).has_value()) << bad;
    });
}
