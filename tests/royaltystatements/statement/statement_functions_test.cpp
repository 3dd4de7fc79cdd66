// The statement's template functions and display forms.
#include "royaltystatements/statement/StatementFunctions.h"

#include "appcore/core/MoneyRounding.h"

#include "tests/support/QStringPrinter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// Dereferences the result of Money::parse unchecked, so the text has to be a valid amount with a
// dot as decimal separator.
Money m(const char *text)
{
    return *Money::parse(text);
}

} // namespace

TEST(StatementFunctionsTest, ArrondisRoundsHalfToEvenOnFourDecimals)
{
    QTemporaryDir logs;
    // The folder is set before the first ARRONDIS and reset at the end, because the temporary
    // directory is deleted when the test returns and later roundings must not point into it.
    SetRoundingLogFolder(logs.path());
    EXPECT_EQ(ARRONDIS(std::nullopt), Money());
    // 1.005 is a tie at four decimals and goes to the even cent, 1.00, while 1.015 goes up to
    // 1.02. The double 2.675 lies slightly below its decimal value, so cutting straight to cents
    // would give 2.67; taking it to 2.6750 first restores the tie and gives 2.68.
    EXPECT_EQ(ARRONDIS(1.005), m("1.00"));
    EXPECT_EQ(ARRONDIS(1.015), m("1.02"));
    EXPECT_EQ(ARRONDIS(2.675), m("2.68"));
    EXPECT_EQ(ARRONDIS(-2.675), m("-2.68"));
    EXPECT_EQ(ARRONDIS(m("118.9105")), m("118.91"));
    SetRoundingLogFolder(QString());
}

TEST(StatementFunctionsTest, CurrencyFormsByLanguage)
{
    struct Case {
        const char *value;
        const char *en, *lo, *pmEn, *pmLo;
    };
    // Zero carries no sign in either form. The last row also rounds: 1234567.005 is a tie and
    // falls to the even cent, .00.
    const Case cases[] = {
        {"1234.5", "€ 1,234.50", "1 234,50 €", "+ € 1,234.50", "+ 1 234,50 €"},
        {"0", "€ 0.00", "0,00 €", "€ 0.00", "0,00 €"},
        {"-12.5", "-€ 12.50", "-12,50 €", "- € 12.50", "- 12,50 €"},
        {"1234567.005", "€ 1,234,567.00", "1 234 567,00 €", "+ € 1,234,567.00", "+ 1 234 567,00 €"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FCURR(m(c.value), QStringLiteral("en")), QString::fromUtf8(c.en));
        EXPECT_EQ(FCURR(m(c.value), QStringLiteral("lo")), QString::fromUtf8(c.lo));
        EXPECT_EQ(FCURRPM(m(c.value), QStringLiteral("en")), QString::fromUtf8(c.pmEn));
        EXPECT_EQ(FCURRPM(m(c.value), QStringLiteral("lo")), QString::fromUtf8(c.pmLo));
    }
}

TEST(StatementFunctionsTest, CellFormsAndSmallFunctions)
{
    EXPECT_EQ(formatRateCell(m("12.5")), QStringLiteral("12,50 %"));
    EXPECT_EQ(formatQuantityCell(1234567), QStringLiteral("1 234 567"));
    EXPECT_EQ(formatQuantityCell(0), QStringLiteral("0"));
    EXPECT_EQ(formatQuantityCell(-1200), QStringLiteral("-1 200"));
    EXPECT_EQ(formatMoneyCell(m("1234.56789"), 4), QStringLiteral("1 234,5679 €"));
    EXPECT_EQ(formatNumberCell(m("-0.5")), QStringLiteral("-0,50"));
    // A zero amount yields an empty text instead of the "0,00" the formatter would give.
    EXPECT_TRUE(blankWhenZero(Money(), [](Money v) { return formatNumberCell(v); }).isEmpty());
    EXPECT_EQ(ESCAPE(QStringLiteral("L'Été d'or")), QStringLiteral("L''Été d''or"));
    EXPECT_FALSE(FILEEXISTS(QString()));
    EXPECT_TRUE(FILEEXISTS(QStringLiteral("/")));
    EXPECT_EQ(statementLanguage(true), QStringLiteral("en"));
}
