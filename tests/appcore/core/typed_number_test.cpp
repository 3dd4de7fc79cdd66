/*
 * Checks how text typed by a user becomes a number and how a number is written back for editing.
 * The reader gives no value for text it cannot take whole, and both directions run under C and
 * French default locales with the same expected results.
 */
#include "appcore/core/TypedNumber.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <optional>

using namespace zelmo;

// What users type reads the same under a French default locale as under C.
TEST(TypedNumber, ReadsWhatUsersTypeWhateverTheLocale)
{
    // Comma and point both serve as decimal mark, but not together. Spaces may group the integer
    // digits, yet "0,1 5" is refused. "1OO" holds two letters O.
    const struct {
        const char *typed;
        std::optional<double> value;
    } cases[] = {
        {"0,9234", 0.9234},
        {"0.95", 0.95},
        {"0,0061", 0.0061},
        {"-3", -3},
        {"+2,5", 2.5},
        {"1 234,5", 1234.5},
        {"1\u00a0234,50 \u20ac", 1234.5},
        {"4,99 \u20ac", 4.99},
        {" 50,00 % ", 50},
        {",5", 0.5},
        {"1OO", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"1.234,5", std::nullopt},
        {"1e3", std::nullopt},
        {"12,5,0", std::nullopt},
        {"0,1 5", std::nullopt},
        {"% %", std::nullopt},
    };
    // A default-constructed QLocale copies the current default, which is put back after the loop.
    const QLocale previous;
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::French, QLocale::France)}) {
        QLocale::setDefault(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(readTypedNumber(QString::fromUtf8(c.typed)), c.value);
        }
        EXPECT_EQ(typedNumberText(0.9234), QStringLiteral("0,9234"));
        EXPECT_EQ(typedNumberText(1500), QStringLiteral("1500"));
        // Ten decimals give 0,1234567890, and the trailing zero is then dropped.
        EXPECT_EQ(typedNumberText(0.12345678901234, 10), QStringLiteral("0,123456789"));
        EXPECT_EQ(typedNumberText(12.5, 4), QStringLiteral("12,5"));
        // Rounding to two decimals leaves zero, written without its minus sign.
        EXPECT_EQ(typedNumberText(-0.00001, 2), QStringLiteral("0"));
    }
    QLocale::setDefault(previous);
}
