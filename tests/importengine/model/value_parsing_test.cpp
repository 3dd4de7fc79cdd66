/*
 * Checks how text from a cell or a definition becomes a typed Variant, and how column letters
 * become an index. Float, boolean and date texts run through tables, so one loop compares the
 * results and prints the failing text. Text that does not fit gives null for numbers, false for
 * booleans, and null or EConvertError for dates, depending on its shape. TypedValueFromText is
 * then checked per field type; there a bad integer raises instead of giving null.
 */
#include "appcore/core/DateTimeValue.h"
#include "importengine/model/ColumnLetters.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/ValueParsing.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::importengine;

namespace
{

// Builds expected dates in the unit toDateTime() returns, so they can be written as year, month
// and day.
double days(int y, int m, int d)
{
    return datetime::fromDate(QDate(y, m, d));
}

} // namespace

TEST(ValueParsing, FloatsTakeCommaOrDotAndGiveNullForAnythingElse)
{
    struct Case {
        const char *text;
        bool isNull;
        // Compared only when isNull is false; the 0 in the other rows is filler. One of those is
        // 1.234,56: a dot and a comma together are not read as thousands and decimals.
        double value;
    } cases[] = {
        {"12,5", false, 12.5},  {"  3,5  ", false, 3.5}, {"3.5", false, 3.5},   {"-0,25", false, -0.25},
        {"1e3", false, 1000.0}, {"42", false, 42.0},     {"1.234,56", true, 0}, {"abc", true, 0},
        {"NULL", true, 0},      {"null", true, 0},       {"", true, 0},         {"12 5", true, 0},
        {"inf", true, 0},       {"nan", true, 0},
    };
    for (const Case &c : cases) {
        const Variant v = ParseFloatValue(QString::fromUtf8(c.text));
        EXPECT_EQ(v.isNull(), c.isNull) << c.text;
        if (!c.isNull) {
            EXPECT_EQ(v.type(), Variant::Type::Float) << c.text;
            EXPECT_DOUBLE_EQ(v.toDouble(), c.value) << c.text;
        }
    }
}

TEST(ValueParsing, IntegersMustBeWholeIntegers)
{
    EXPECT_EQ(ParseIntegerValue(QStringLiteral("42")).toInt(), 42);
    EXPECT_EQ(ParseIntegerValue(QStringLiteral("-7")).toInt(), -7);
    EXPECT_TRUE(ParseIntegerValue(QStringLiteral("4.2")).isNull());
    EXPECT_TRUE(ParseIntegerValue(QStringLiteral("12abc")).isNull());
    EXPECT_TRUE(ParseIntegerValue(QStringLiteral("NuLl")).isNull());
    EXPECT_TRUE(ParseIntegerValue(QString()).isNull());
}

TEST(ValueParsing, BooleansAcceptTheLabelsYesWords)
{
    const char *yes[] = {"Mfe", " X ", "1", "y", "O", "true", "YES"};
    // These give a Boolean false, not null, even for the empty text and for 2; the word Null below
    // is what gives null.
    const char *no[] = {"non", "0", "", "false", "n", "2"};
    for (const char *t : yes)
        EXPECT_TRUE(ParseBooleanValue(QString::fromUtf8(t)).toBool()) << t;
    for (const char *t : no) {
        const Variant v = ParseBooleanValue(QString::fromUtf8(t));
        EXPECT_EQ(v.type(), Variant::Type::Boolean) << t;
        EXPECT_FALSE(v.toBool()) << t;
    }
    EXPECT_TRUE(ParseBooleanValue(QStringLiteral("Null")).isNull());
}

TEST(ValueParsing, DatesInTheThreeAcceptedForms)
{
    const double may3 = days(2023, 5, 3);
    for (const char *t : {"20230503", "2023-05-03", "03/05/2023"}) {
        const Variant v = ParseDateValue(QString::fromUtf8(t));
        EXPECT_EQ(v.type(), Variant::Type::Date) << t;
        EXPECT_DOUBLE_EQ(v.toDateTime(), may3) << t;
    }
    // Other forms give Null rather than a guess.
    for (const char *t : {"19990503", "2023/05/03", "3/5/2023", "2023-5-03", "", "null", "May 3 2023"})
        EXPECT_TRUE(ParseDateValue(QString::fromUtf8(t)).isNull()) << t;
}

// 2023-5-3 has eight characters and begins with 20, so it raises, while 2023-5-03, with nine,
// gives null in the test above.
TEST(ValueParsing, DatesThatDoNotExistRaise)
{
    // Eight characters beginning with 20 are read as yyyymmdd whatever they hold.
    for (const char *t : {"20231303", "2023-02-30", "31/04/2023", "2023ab03", "2023-5-3"})
        EXPECT_THROW(ParseDateValue(QString::fromUtf8(t)), EConvertError) << t;
}

TEST(ValueParsing, TypedValuesFromDefinitionText)
{
    EXPECT_EQ(TypedValueFromText(iftString, QStringLiteral("abc")).toString(), QStringLiteral("abc"));
    EXPECT_TRUE(TypedValueFromText(iftString, QStringLiteral("NULL")).isNull());
    EXPECT_EQ(TypedValueFromText(iftInteger, QStringLiteral("12")).toInt(), 12);
    EXPECT_TRUE(TypedValueFromText(iftInteger, QStringLiteral("null")).isNull());
    // ParseIntegerValue gives null for such half-numeric text; here it raises.
    EXPECT_THROW(TypedValueFromText(iftInteger, QStringLiteral("1a")), EConvertError);
    EXPECT_DOUBLE_EQ(TypedValueFromText(iftFloat, QStringLiteral("2,5")).toDouble(), 2.5);
    EXPECT_TRUE(TypedValueFromText(iftBoolean, QStringLiteral("x")).toBool());
    // A date default of a definition is read in the run's forms.
    EXPECT_DOUBLE_EQ(TypedValueFromText(iftDate, QStringLiteral("2024-01-31")).toDateTime(),
                     days(2024, 1, 31));
    EXPECT_TRUE(TypedValueFromText(iftDate, QStringLiteral("janvier")).isNull());
}

TEST(ValueParsing, ColumnLetters)
{
    // Index 0 means the text names no column. Letters count in base 26 from A = 1: AB is 1 * 26 +
    // 2 = 28, ZZ is 26 * 26 + 26 = 702. Three letters give 0, and plain digits are taken as the
    // index itself.
    struct Case {
        const char *text;
        int index;
    } cases[] = {{"a", 1},    {"A", 1},   {"Z", 26},  {"AA", 27}, {"AB", 28}, {"az", 52},
                 {"ZZ", 702}, {"AAA", 0}, {"12", 12}, {"A1", 0},  {"", 0},    {"é", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ColumnLettersToIndex(QString::fromUtf8(c.text)), c.index) << c.text;
}
