// The settlement page's amounts, blocks shown and closing message.
#include "royaltystatements/statement/SettlementComputation.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// Feeds hand-made inputs to SettlementComputation::compute and checks the amounts, the flags
// saying which blocks are shown, and the closing message. The tests start from the payee built by
// french() and change the few fields their case is about, so a new default there affects them all.
// Nothing here needs a database. This helper dereferences the parsed amount without a check, so it
// must be given valid number text.
Money m(const char *text)
{
    return *Money::parse(text);
}

// Rounds to two decimals for comparison, so differences below a cent do not show; tests that need
// the full value compare Money directly.
std::string s(Money v)
{
    return v.toString(2);
}

// A payee in France who is subject to contributions, has no VAT and a threshold of 100. The base
// of each contribution is 98.25 % of the amount, to which its own rate applies.
SettlementComputationInput french(const char *total)
{
    SettlementComputationInput in;
    in.totdu = m(total);
    in.payee.calcchargessociales = true;
    in.rates.deccsgni = m("6.8");
    in.rates.decasscsgni = m("98.25");
    in.rates.deccsgi = m("2.4");
    in.rates.decasscsgi = m("98.25");
    in.rates.decrds = m("0.5");
    in.rates.decassrds = m("98.25");
    in.rates.tauxtva = m("5.5");
    in.threshold = m("100");
    in.voirnetimposable = true;
    // Pairs of French and English texts for threshold, abroad, company and others. All eight
    // differ, so the message returned tells which case and which language was chosen.
    in.messages = {"seuil", "threshold", "etr", "abroad", "soc", "company", "autres", "others"};
    return in;
}

} // namespace

TEST(SettlementComputationTest, FrenchPayeeWithContributions)
{
    const SettlementComputation c = SettlementComputation::compute(french("1000"));
    // 1000 x 98.25 % = 982.50, and 6.8 % of that is 66.81. The same base gives 23.58 at 2.4 % and
    // 4.9125, rounded to 4.91, at 0.5 %.
    EXPECT_EQ(s(c.taxes.csg1), "66.81");
    EXPECT_EQ(s(c.taxes.csg2), "23.58");
    EXPECT_EQ(s(c.taxes.rds), "4.91");
    EXPECT_TRUE(c.showContributions);
    EXPECT_FALSE(c.showAmountBeforeTax);
    EXPECT_FALSE(c.showVat);
    EXPECT_TRUE(c.showGrossAmount);
    EXPECT_EQ(s(c.grossAmount), "1000.00");
    EXPECT_TRUE(c.showTotalNet);
    // 1000 - 66.81 - 23.58 - 4.91.
    EXPECT_EQ(s(c.totalNet), "904.70");
    EXPECT_TRUE(c.showNetImposable);
    // Just the first contribution is taken off for the taxable net: 1000 - 66.81 = 933.19.
    EXPECT_EQ(s(c.netimposable), "933.19");
    EXPECT_FALSE(c.showNetSubtotal);
    EXPECT_EQ(c.msg, QStringLiteral("autres"));
}

TEST(SettlementComputationTest, AllNegativeBalancesPayNothing)
{
    // The amount due adds positive balances alone, so a payee whose balances are all negative
    // arrives here with zero.
    SettlementComputationInput in = french("0");
    const SettlementComputation c = SettlementComputation::compute(in);
    EXPECT_FALSE(c.showVat || c.showWithholding || c.showGrossAmount || c.showContributions ||
                 c.showTotalNet || c.showNetImposable);
    EXPECT_TRUE(c.msg.isEmpty());
    EXPECT_EQ(s(c.totalNet), "0.00");
}

TEST(SettlementComputationTest, ThresholdAndPaymentChoice)
{
    struct Case {
        PaymentChoice choice;
        bool contributions, totalNet;
        const char *msg;
        const char *totalNetAmount;
    };
    // An amount of 50 is under the threshold of 100: left to the threshold it is held back, just
    // as with DoNotPay, while Pay overrides the threshold.
    const Case cases[] = {
        {PaymentChoice::ByThreshold, false, false, "seuil", "50.00"},
        {PaymentChoice::Pay, true, true, "autres", "45.23"},
        {PaymentChoice::DoNotPay, false, false, "seuil", "50.00"},
    };
    for (const Case &k : cases) {
        SettlementComputationInput in = french("50");
        in.choice = k.choice;
        in.payee.calctva = true;
        const SettlementComputation c = SettlementComputation::compute(in);
        SCOPED_TRACE(int(k.choice));
        EXPECT_EQ(c.showContributions, k.contributions);
        EXPECT_EQ(c.showTotalNet, k.totalNet);
        EXPECT_EQ(c.showVat, k.choice == PaymentChoice::Pay);
        EXPECT_EQ(c.showNetImposable, k.choice == PaymentChoice::Pay);
        EXPECT_EQ(c.msg, QString::fromLatin1(k.msg));
        // VAT at 5.5 % stays in T whether its line shows or not.
        EXPECT_EQ(s(c.subtotal), "52.75");
        if (k.choice == PaymentChoice::Pay)
            EXPECT_EQ(s(c.totalNet), "47.98"); // 50 − 3.34 − 1.18 − 0.25 + 2.75
        else
            EXPECT_EQ(s(c.totalNet), "52.75");
        // In the unpaid cases the contributions are not taken off, so the net total stays equal to
        // the subtotal, 50 + 2.75, although its line is hidden.
        EXPECT_EQ(c.paymentDue, k.choice == PaymentChoice::Pay);
    }
}

TEST(SettlementComputationTest, VatCompanyAndRates)
{
    SettlementComputationInput in = french("1000");
    in.payee.calcchargessociales = false;
    in.payee.calctva = true;
    in.payee.issociete = true;
    SettlementComputation c = SettlementComputation::compute(in);
    // A company is charged 20 % whatever tauxtva says, and the label is a fixed text with a comma.
    EXPECT_EQ(c.taxes.labeltva, QStringLiteral("20,0 %"));
    EXPECT_EQ(s(c.taxes.tva), "200.00");
    EXPECT_TRUE(c.showAmountBeforeTax && c.showVat);
    EXPECT_EQ(s(c.totalNet), "1200.00");
    EXPECT_EQ(c.msg, QStringLiteral("soc"));

    // As an individual the same payee falls back to tauxtva: 5.5 % of 1000 is 55.00, and the label
    // is now built from the rate, with a point.
    in.payee.issociete = false;
    c = SettlementComputation::compute(in);
    EXPECT_EQ(c.taxes.labeltva, QStringLiteral("5.50 %"));
    EXPECT_EQ(s(c.taxes.tva), "55.00");
}

TEST(SettlementComputationTest, PayeeAbroadWithWithholdingAndHealthContributions)
{
    SettlementComputationInput in = french("1000");
    in.payee.isetranger = true;
    in.payee.withholdingRate = m("15");
    in.cotissalarialefretranger = m("0.75");
    in.cotispatronalefretranger = m("1.5");
    in.english = true;
    const SettlementComputation c = SettlementComputation::compute(in);
    EXPECT_TRUE(c.showAmountBeforeTax);
    EXPECT_TRUE(c.showWithholding);
    EXPECT_EQ(s(c.taxes.retenuesalasource), "150.00");
    EXPECT_EQ(s(c.subtotal), "850.00");
    // The payee still has calcchargessociales set from french(); being abroad takes precedence and
    // replaces these lines with the health contributions.
    EXPECT_FALSE(c.showContributions);
    EXPECT_TRUE(c.showHealthAbroad);
    // On the amount before VAT and withholding.
    EXPECT_EQ(s(c.cssalfretranger), "7.50");
    EXPECT_EQ(s(c.cspatfretranger), "15.00");
    // 1000 - 150 withheld = 850, less 7.50 and 15.00.
    EXPECT_EQ(s(c.totalNet), "827.50");
    EXPECT_EQ(c.msg, QStringLiteral("abroad"));

    // This rate would withhold 0.05 on 1000. It is treated as no withholding at all, so both the
    // line and the amount disappear.
    in.payee.withholdingRate = m("0.005");
    const SettlementComputation none = SettlementComputation::compute(in);
    EXPECT_FALSE(none.showWithholding);
    EXPECT_EQ(s(none.taxes.retenuesalasource), "0.00");
}

TEST(SettlementComputationTest, ThresholdOnGrossAndNetMovements)
{
    // 108.56 after contributions is under 110: with seuilsurbrut the gross 120 passes.
    SettlementComputationInput in = french("120");
    in.threshold = m("110");
    EXPECT_FALSE(SettlementComputation::compute(in).paymentDue);
    // The one field changed between the two calls, so the change of outcome can come from nothing
    // else.
    in.payee.seuilsurbrut = true;
    EXPECT_TRUE(SettlementComputation::compute(in).paymentDue);

    in.netMovements = {m("-10"), m("2.5")};
    const SettlementComputation c = SettlementComputation::compute(in);
    EXPECT_TRUE(c.showNetSubtotal);
    // The subtotal is the figure before the movements, compared as full Money values and not
    // rounded text. The movements add up to -7.50, which is then the whole gap between subtotal
    // and total.
    EXPECT_EQ(c.netSubtotal, c.taxes.totalApresCotisationsEtTaxes);
    EXPECT_EQ(c.totalNet, c.netSubtotal - m("7.5"));

    // Under the threshold, net movements alone bring "Total net" without the contributions.
    SettlementComputationInput low = french("50");
    low.netMovements = {m("5")};
    const SettlementComputation l = SettlementComputation::compute(low);
    EXPECT_FALSE(l.showNetSubtotal);
    EXPECT_TRUE(l.showTotalNet);
    // 50 + 5, with no contribution taken off because the payment is held back.
    EXPECT_EQ(s(l.totalNet), "55.00");
}
