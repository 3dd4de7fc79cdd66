/*
 * Covers three value types: Money, an exact amount held as a 64-bit count of ten-thousandths;
 * Variant, which holds one value of several kinds; and the date functions, which count days as a
 * double. The Money tests fix half-even rounding, parsing and overflow. The Variant tests fix
 * conversions and the independence of copies. The date tests compare the day arithmetic with QDate
 * over its whole accepted range.
 */
#include "appcore/core/DateTimeValue.h"
#include "appcore/core/Money.h"
#include "appcore/core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using zelmo::Money;
using zelmo::Variant;

TEST(Money, ParsesAndRoundsHalfEvenOnTheCount)
{
    // Ties go to the even cent: 1.005 lies between 1.00 and 1.01 and becomes 1.00, while 1.015
    // becomes 1.02. The sign does not change the choice.
    struct Case {
        const char *text;
        const char *cents;
    } cases[] = {
        {"1.005", "1.00"},   {"1.015", "1.02"}, {"2.675", "2.68"},   {"-1.005", "-1.00"},
        {"-2.675", "-2.68"}, {"12,5", "12.50"}, {"0.00499", "0.00"},
    };
    for (const auto &c : cases) {
        auto m = Money::parse(c.text);
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(m->roundedToCents().toString(2), c.cents) << c.text;
    }
    EXPECT_FALSE(Money::parse("12a"));
    EXPECT_FALSE(Money::parse(""));
    // Text with more than four decimals is rounded half-even while it is parsed: 1.23455 is a tie
    // between 12345 and 12346 and takes the even 12346, while 1.23445 takes 12344.
    EXPECT_EQ(Money::parse("1.23456")->raw(), 12346);
    EXPECT_EQ(Money::parse("1.23455")->raw(), 12346);
    EXPECT_EQ(Money::parse("1.23445")->raw(), 12344);
}

TEST(Money, ParsesTextWithManyDecimals)
{
    // Numeric values of a large scale come back from the server with every
    // decimal written; a file may hold them too.
    const std::string zeros(150, '0');
    struct Case {
        std::string text;
        std::int64_t raw;
    } cases[] = {
        {"0." + zeros, 0},
        {"0." + zeros + "1", 0},
        {"-0." + zeros + "9", 0},
        {"0." + std::string(50, '0') + "7", 0},
        {"0.0000" + std::string(30, '0') + "9", 0},
        {"0.00005" + std::string(29, '0'), 0},
        {"0.00006" + std::string(29, '0'), 1},
        {"-0.00006" + std::string(29, '0'), -1},
    };
    // Digits far to the right must neither overflow nor be refused. 0.00005 followed by zeros is
    // exactly half a unit and goes to the even 0; 0.00006 is past half and gives 1.
    for (const auto &c : cases) {
        const auto m = Money::parse(c.text);
        ASSERT_TRUE(m) << c.text;
        EXPECT_EQ(m->raw(), c.raw) << c.text;
    }
}

TEST(Money, FromDoubleTakesTheShortestDecimal)
{
    // The double nearest to 2.675 lies slightly below it, so rounding its exact value would give
    // 2.67. Going through the shortest decimal text restores the tie and gives 2.68.
    EXPECT_EQ(Money::fromDouble(2.675)->roundedToCents().toString(2), "2.68");
    EXPECT_EQ(Money::fromDouble(12.34)->raw(), 123400);
    EXPECT_EQ(Money::fromDouble(-0.1)->raw(), -1000);
}

TEST(Money, ArithmeticIsExact)
{
    Money a = *Money::parse("0.1");
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += a;
    // Ten times 0.1 is exactly 1 here; the same sum in doubles falls just short of it.
    EXPECT_EQ(sum, Money::fromUnits(1));
    EXPECT_EQ(Money::parse("3")->dividedBy(*Money::parse("7"))->toString(), "0.4286");
    // The exact product is 0.49995, a tie between 4999 and 5000 ten-thousandths, and the even 5000
    // wins.
    EXPECT_EQ(Money::parse("1.5")->multipliedBy(*Money::parse("0.3333")).toString(), "0.5000");
    // Division by zero gives an empty result, whereas a quotient that is too large throws, as the
    // next test shows.
    EXPECT_FALSE(a.dividedBy(Money()));
}

// Past about ±922 trillion an amount no longer fits: a clear error, never a
// silently wrapped figure.
TEST(Money, ArithmeticPastTheRangeIsAnError)
{
    const Money top = Money::fromRaw(INT64_MAX);
    const Money bottom = Money::fromRaw(INT64_MIN);
    const Money one = Money::fromRaw(1);
    // Each operation is wrapped in a function so that it runs inside EXPECT_THROW. Negating the
    // bottom fails because the negative range reaches one further than the positive. Dividing by
    // raw 5000, which is 0.5, doubles the top. Rounding the top to whole units goes up, from .5807
    // to the next unit, and so past the range.
    const std::vector<std::function<Money()>> overflows = {
        [&] { return top + one; },
        [&] { return bottom - one; },
        [&] { return -bottom; },
        [&] { return top * 2; },
        [&] { return Money::fromUnits(INT64_MAX / 1000); },
        [&] { return top.multipliedBy(Money::fromUnits(2)); },
        [&] { return top.dividedBy(Money::fromRaw(5000)).value(); },
        [&] { return top.roundedHalfEven(0); },
        [&] {
            Money m = top;
            m += one;
            return m;
        },
    };
    for (size_t i = 0; i < overflows.size(); ++i)
        EXPECT_THROW(overflows[i](), zelmo::MoneyOverflow) << i;
    // Evaluated from the left, this touches the limit without crossing it, so the largest amount
    // itself stays usable.
    EXPECT_EQ((top - one + one).raw(), INT64_MAX);
    EXPECT_EQ((-top).raw(), -INT64_MAX);
}

TEST(Variant, KeepsNullAndEmptyApart)
{
    Variant empty;
    Variant null = Variant::null();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(null.isNull());
    // A Variant without a value and a database null are different states and do not compare equal.
    EXPECT_NE(empty, null);
    EXPECT_EQ(Variant(QStringLiteral("x")).typeName(), "String");
    EXPECT_EQ(Variant(qint64(3)).type(), Variant::Type::Int64);
    EXPECT_EQ(Variant("abc").type(), Variant::Type::Text);
}

TEST(Variant, ConvertsBetweenKinds)
{
    bool ok = false;
    EXPECT_EQ(Variant("3,5").toDouble(&ok), 3.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Variant(*Money::parse("12.34")).toString(), "12.34");
    EXPECT_EQ(Variant(QVector<qint64>{1, 2}).toString(), "{1,2}");
    Variant("abc").toInt(&ok);
    EXPECT_FALSE(ok);
    // 3000000000 does not fit an int: the result is 0 with ok set to false, not a wrapped number.
    EXPECT_EQ(Variant(qint64(3000000000LL)).toInt(&ok), 0);
    EXPECT_FALSE(ok);
}

// Every pair of kinds assigned over each other, by copy and by move: the
// value and kind arrive whole, the source keeps its own (or, moved, stays a
// valid value), and texts and arrays share nothing afterwards.
TEST(Variant, CopiesAndMovesBetweenAllKinds)
{
    const std::vector<Variant> samples = {
        Variant(),
        Variant::null(),
        Variant(true),
        Variant(7),
        Variant(qint64(1) << 40),
        Variant(2.5),
        Variant(*Money::parse("-12.3456")),
        Variant::fromDate(45000),
        Variant::fromDateTime(45000.25),
        Variant(QStringLiteral("été")),
        Variant(QVector<qint64>{1, 2, 3}),
    };
    // With 11 samples this makes 121 pairs, each kind assigned over itself included. Texts and
    // arrays matter most, as the target has to give up its old content before or while it takes on
    // another kind.
    for (const Variant &from : samples) {
        for (const Variant &over : samples) {
            Variant copied = over;
            copied = from;
            EXPECT_EQ(copied, from) << qPrintable(from.typeName()) << " over " << qPrintable(over.typeName());
            EXPECT_EQ(copied.type(), from.type());

            Variant source = from;
            Variant moved = over;
            moved = std::move(source);
            EXPECT_EQ(moved, from);
            EXPECT_EQ(moved.type(), from.type());
            source = Variant(5); // a moved-from value can be reused
            EXPECT_EQ(source.toInt(), 5);

            // Move construction is a separate path from move assignment, so the value just moved
            // in is moved on once more.
            Variant constructed(std::move(moved));
            EXPECT_EQ(constructed, from);
        }
    }

    Variant text(QStringLiteral("abc"));
    Variant other = text;
    // textIf() gives access to the text inside the Variant. Changing it in the copy must leave the
    // original at "abc".
    other.textIf()->append(QLatin1Char('d'));
    EXPECT_EQ(text.toString(), "abc");
    EXPECT_EQ(other.toString(), "abcd");

    Variant self(QVector<qint64>{4, 5});
    const Variant &alias = self;
    // Assignment to itself through a reference: dropping the old array before copying would lose 4
    // and 5.
    self = alias;
    EXPECT_EQ(self.toIntArray(), (QVector<qint64>{4, 5}));

    EXPECT_NE(Variant(7), Variant(qint64(7))); // same number, other kind
    EXPECT_NE(Variant(2.0), Variant::fromDate(2));
}

TEST(DateTimeValue, CountsDaysFrom1899)
{
    using namespace zelmo::datetime;
    // Day 0 is 1899-12-30, so the first day of 1900 is day 2.
    EXPECT_EQ(fromDate(QDate(1900, 1, 1)), 2.0);
    // The day part is -1 and the time adds a quarter of a day, written as -1.25 and not as the sum
    // -0.75: before day 0 the fraction is still counted forward from midnight.
    EXPECT_EQ(fromDateAndTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    EXPECT_EQ(toDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(toDate(45000.5), QDate(2023, 3, 15));
    EXPECT_EQ(toTime(45000.5), QTime(12, 0));
    // Numbers beyond any calendar date, and NaN, give an invalid date, so callers have to test
    // isValid().
    EXPECT_FALSE(toDate(1e300).isValid());
    EXPECT_FALSE(toDateTime(-1e19).isValid());
    EXPECT_FALSE(toDate(std::nan("")).isValid());
}

// The arithmetic agrees with QDate on every day from year 1 to 9999, and
// refuses the dates QDate refuses.
TEST(DateTimeValue, CivilArithmeticAgreesWithQDate)
{
    using namespace zelmo::datetime;
    const QDate first(1, 1, 1);
    const qint64 firstSerial = static_cast<qint64>(fromDate(first));
    const qint64 lastSerial = static_cast<qint64>(fromDate(QDate(9999, 12, 31)));
    for (qint64 serial = firstSerial; serial <= lastSerial; ++serial) {
        // The expected date comes from QDate::addDays, and each serial is converted there and
        // back.
        const QDate date = first.addDays(serial - firstSerial);
        int y = 0, m = 0, d = 0;
        // ASSERT ends the test at the first wrong day; with over three million days, EXPECT could
        // flood the output.
        ASSERT_TRUE(civilFromDays(serial, &y, &m, &d)) << serial;
        ASSERT_EQ(QDate(y, m, d), date) << serial;
        qint64 back = 0;
        ASSERT_TRUE(daysFromCivil(date.year(), date.month(), date.day(), &back));
        ASSERT_EQ(back, serial);
    }
    int y = 0, m = 0, d = 0;
    // One day before year 1 and one day after 9999 are refused.
    EXPECT_FALSE(civilFromDays(firstSerial - 1, &y, &m, &d));
    EXPECT_FALSE(civilFromDays(lastSerial + 1, &y, &m, &d));
    qint64 serial = 0;
    const struct {
        int y, m, d;
    } refused[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {2024, 13, 1},
                   {2024, 0, 10}, {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    // 1900 is no leap year, as a century year must be divisible by 400; 2000 is one, so its 29
    // February is accepted below. Month 0, day 0 and year 0 are refused too.
    for (const auto &r : refused)
        EXPECT_FALSE(daysFromCivil(r.y, r.m, r.d, &serial)) << r.y << '-' << r.m << '-' << r.d;
    EXPECT_TRUE(daysFromCivil(2000, 2, 29, &serial));
    EXPECT_EQ(serial, 36585);
}
