/*
 * Fixes how forgiving the number readers are: which texts count as numbers, which fall back to 0
 * and which throw. It also covers the count of whole seconds between two day-based times,
 * including times before day 0 and spans too long for an int.
 */
#include "appcore/core/Wtool32.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

using namespace zelmo;

TEST(StrToIntOrZero, Cases)
{
    // Leading blanks and a sign are accepted, trailing blanks are not. $, x and 0x introduce
    // hexadecimal. A value outside the int range gives 0 and does not wrap: $FFFFFFFF is
    // 4294967295, not -1.
    const std::pair<const char *, int> cases[] = {
        {"42", 42},
        {"  -42", -42},
        {"+7", 7},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x10", 16},
        {"0XfF", 255},
        {"-$10", -16},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", 0},
        {"12 ", 0},
        {"12a", 0},
        {"", 0},
        {" ", 0},
        {"-", 0},
        {"$", 0},
        {"0x", 0},
        {"1.5", 0},
        {"1e3", 0},
        {"99999999999999999999", 0},
        {"0", 0},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(StrToIntOrZero(QLatin1String(text)), value) << '"' << text << '"';
}

TEST(StrToFloatOrZero, CasesIndependentOfTheLocale)
{
    // a French locale must not change the reading
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    // Comma and point both serve as the decimal sign, never as a thousands separator, so "1,234.5"
    // is refused. "1e999" is well formed but too large for a double, and also gives 0.
    const std::pair<const char *, double> cases[] = {
        {"3,5", 3.5},      {"3.5", 3.5},   {"  -2.25", -2.25}, {"+1", 1},  {"1e3", 1000},
        {"1.5E-2", 0.015}, {"2,5e+1", 25}, {".5", 0.5},        {"5.", 5},  {"1,234.5", 0},
        {"1 234", 0},      {"12 ", 0},     {"abc", 0},         {"", 0},    {"1e", 0},
        {".", 0},          {"-", 0},       {"inf", 0},         {"nan", 0}, {"1e999", 0},
    };
    for (const auto &[text, value] : cases)
        EXPECT_DOUBLE_EQ(StrToFloatOrZero(QLatin1String(text)), value) << '"' << text << '"';
    // Both locales are global to the process, so they are put back for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

TEST(VarToFloatOrZero, NullGivesZeroAndBadTextThrows)
{
    EXPECT_EQ(VarToFloatOrZero(Variant::null()), 0.0);
    EXPECT_EQ(VarToFloatOrZero(Variant()), 0.0);
    EXPECT_EQ(VarToFloatOrZero(Variant(3)), 3.0);
    EXPECT_EQ(VarToFloatOrZero(Variant(*Money::parse("1.25"))), 1.25);
    EXPECT_EQ(VarToFloatOrZero(Variant(QStringLiteral("2,5"))), 2.5);
    // Unlike StrToFloatOrZero, which reads "abc" as 0, the Variant form throws on bad text; null
    // and empty are the cases that give 0.
    EXPECT_THROW(VarToFloatOrZero(Variant(QStringLiteral("abc"))), std::invalid_argument);
}

TEST(SecondsBetweenTimes, WholeSecondsCutTowardZero)
{
    const double day = 45000; // 2023-03-15
    const double second = 1.0 / 86400;
    EXPECT_EQ(SecondsBetweenTimes(day, day), 0);
    EXPECT_EQ(SecondsBetweenTimes(day, day + 1), 86400);
    EXPECT_EQ(SecondsBetweenTimes(day, day + 90 * second), 90);
    // 1.9994 s is 1999 whole milliseconds, cut to 1 second; 1.9996 s below becomes 2000 ms and so
    // 2 seconds.
    EXPECT_EQ(SecondsBetweenTimes(day, day + 1.9994 * second), 1);
    // the span is first taken to whole milliseconds
    EXPECT_EQ(SecondsBetweenTimes(day, day + 1.9996 * second), 2);
    EXPECT_EQ(SecondsBetweenTimes(day + 0.5, day + 1.25), 64800);
    // 1899-12-29 06:00 to 1899-12-30 00:00 is 18 hours
    EXPECT_EQ(SecondsBetweenTimes(-1.25, 0.0), 18 * 3600);
    // 24855 days are 2147472000 seconds, the last whole day count that fits an int; one more day
    // passes 2147483647.
    EXPECT_EQ(SecondsBetweenTimes(0, 24855), 24855 * 86400);
    EXPECT_THROW(SecondsBetweenTimes(0, 24856), std::overflow_error);
}
