/*
 * Covers the three pieces that turn Variant values into what a table shows: masks that format
 * them, accumulators that total them and the comparison that orders them. All three meet amounts,
 * plain numbers and nulls side by side, and the tests fix how these mix. No database is needed.
 */
#include "appcore/data/DisplayFormat.h"
#include "appcore/data/Summary.h"
#include "appcore/data/VariantOrder.h"

#include <gtest/gtest.h>

using namespace zelmo;

TEST(DisplayFormat, WritesTheMasksOfTheWindows)
{
    struct Case {
        QString mask;
        Variant value;
        QString expected;
    };
    // In a mask, 0 is a digit that is shown regardless and # one shown only if needed: "##0.00# %"
    // writes 7.1256 as 7,126 and 7.1 as 7,10. The percent sign is plain text, so 12.5 gives 12,50
    // % with no multiplying by 100. An amount that rounds to zero loses its minus sign.
    const Case cases[] = {
        {DisplayFormat::Euros, Variant(*Money::parse("1234567.891")), QStringLiteral("1 234 567,89 €")},
        {DisplayFormat::Euros, Variant(*Money::parse("0.5")), QStringLiteral("0,50 €")},
        {DisplayFormat::Euros, Variant(*Money::parse("-1234.5")), QStringLiteral("-1 234,50 €")},
        {DisplayFormat::Euros, Variant(*Money::parse("-0.001")), QStringLiteral("0,00 €")},
        {DisplayFormat::Percents, Variant(12.5), QStringLiteral("12,50 %")},
        {DisplayFormat::Percents, Variant(100), QStringLiteral("100,00 %")},
        {QStringLiteral("0.000 %"), Variant(0.1234), QStringLiteral("0,123 %")},
        {QStringLiteral("##0.00# %"), Variant(7.1256), QStringLiteral("7,126 %")},
        {QStringLiteral("##0.00# %"), Variant(7.1), QStringLiteral("7,10 %")},
        {QStringLiteral(",0.00"), Variant(9876.5), QStringLiteral("9 876,50")},
        {QStringLiteral("0.##"), Variant(2.0), QStringLiteral("2")},
        {QStringLiteral("0.##"), Variant(0.25), QStringLiteral("0,25")},
        {QStringLiteral("# ##0.0"), Variant(1234.56), QStringLiteral("1 234,6")},
        {DisplayFormat::Euros, Variant::null(), QString()},
        {DisplayFormat::Euros, Variant(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DisplayFormat(c.mask).format(c.value), c.expected) << c.mask.toStdString();
}

TEST(Summary, KindsOverMixedValuesLeaveNullsOut)
{
    const Variant values[] = {Variant(*Money::parse("1.10")), Variant::null(), Variant(2),
                              Variant(*Money::parse("0.2"))};
    SummaryAccumulator sum(SummaryKind::Sum), count(SummaryKind::Count), mn(SummaryKind::Min),
        mx(SummaryKind::Max);
    for (const Variant &v : values) {
        sum.add(v);
        count.add(v);
        mn.add(v);
        mx.add(v);
    }
    // Amounts add up exactly, with the integer counted in.
    EXPECT_EQ(sum.result(), Variant(*Money::parse("3.30")));
    // Four values went in, and the null is not counted.
    EXPECT_EQ(count.result().toInt64(), 3);
    EXPECT_EQ(mn.result(), Variant(*Money::parse("0.2")));
    // The largest value comes back as the integer it was, not turned into an amount.
    EXPECT_EQ(mx.result(), Variant(2));
    // With nothing added a sum is null, which a display can leave blank, whereas a count is 0.
    EXPECT_TRUE(SummaryAccumulator(SummaryKind::Sum).result().isNull());
    EXPECT_EQ(SummaryAccumulator(SummaryKind::Count).result().toInt64(), 0);
}

TEST(VariantOrder, NullsFirstNumbersByValueTextWithoutCase)
{
    EXPECT_LT(compareVariants(Variant::null(), Variant(-5)), 0);
    EXPECT_LT(compareVariants(Variant(2), Variant(10)), 0);
    // Numbers compare by value across types, so an integer equals an amount with four decimals.
    EXPECT_EQ(compareVariants(Variant(2), Variant(*Money::parse("2.0000"))), 0);
    EXPECT_LT(compareVariants(Variant(*Money::parse("1.5")), Variant(1.75)), 0);
    EXPECT_EQ(compareVariants(Variant("abc"), Variant("ABC")), 0);
    EXPECT_LT(compareVariants(Variant("abc"), Variant("abd")), 0);
}
