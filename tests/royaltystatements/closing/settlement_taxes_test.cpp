// The settlement page's computation step and the payment decision the page
// and the closing share.
#include "royaltystatements/closing/PaymentDecision.h"
#include "royaltystatements/closing/SettlementTaxes.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// Reads an amount or a rate from text, which keeps decimal values such as 98.25 exact in the test.
// The text must be valid, as the result is dereferenced at once.
Money m(const char *text)
{
    return *Money::parse(text);
}

// Two decimals, so expected values are compared to the cent.
std::string s(Money v)
{
    return v.toString(2);
}

// Rates are percentages. Each contribution has a pair: the share of the total that forms its base,
// here 98.25, and the rate applied to that base.
SettlementRates frenchRates()
{
    SettlementRates r;
    r.deccsgni = m("6.8");
    r.decasscsgni = m("98.25");
    r.deccsgi = m("2.4");
    r.decasscsgi = m("98.25");
    r.decrds = m("0.5");
    r.decassrds = m("98.25");
    r.tauxtva = m("10");
    return r;
}

} // namespace

TEST(SettlementTaxesTest, FrenchPayeeWithContributions)
{
    SettlementPayee p;
    p.calcchargessociales = true;
    const SettlementTaxes t = SettlementTaxes::compute(m("1000"), p, frenchRates());
    // R(R(1000 × 98.25 %) × 6.8 %) = R(982.50 × 0.068) = 66.81
    EXPECT_EQ(s(t.csg1), "66.81");
    // Each step is rounded to the cent: 982.50 × 2.4 % = 23.58 and 982.50 × 0.5 % = 4.9125, giving
    // 4.91. The net is then 1000 - 66.81 - 23.58 - 4.91 = 904.70.
    EXPECT_EQ(s(t.csg2), "23.58");
    EXPECT_EQ(s(t.rds), "4.91");
    EXPECT_EQ(s(t.tva), "0.00");
    EXPECT_EQ(s(t.totalApresCotisationsEtTaxes), "904.70");
    EXPECT_EQ(s(t.totalPourSeuil), "904.70");

    p.seuilsurbrut = true;
    // With seuilsurbrut set, the amount held against the threshold is the one before
    // contributions, 1000.00 instead of 904.70.
    EXPECT_EQ(s(SettlementTaxes::compute(m("1000"), p, frenchRates()).totalPourSeuil), "1000.00");
}

TEST(SettlementTaxesTest, VatWithholdingAndPayeesAbroad)
{
    struct Case {
        const char *name;
        bool calctva, issociete, charges, abroad;
        const char *withholding;
        const char *total;
        const char *tva, *label, *retenue, *after;
    };
    // VAT raises the final total in the last case alone: contributions on 100 are 6.68 + 2.36 +
    // 0.49 = 9.53, and 100 - 9.53 + 10.00 = 100.47. A payee abroad pays no contributions even when
    // flagged for them. A rate of 0.005 % on 200 would come to 0.01, yet nothing is withheld.
    const Case cases[] = {
        {"company: 20 % whatever the rate", true, true, false, false, "0", "100", "20.00", "20,0 %", "0.00",
         "100.00"},
        {"person: configured rate", true, false, false, false, "0", "100", "10.00", "10.00 %", "0.00",
         "100.00"},
        {"no VAT on a total of 0 or less", true, false, false, false, "0", "0", "0.00", "", "0.00", "0.00"},
        {"abroad: withholding only", false, false, true, true, "15", "200", "0.00", "", "30.00", "170.00"},
        {"a rate under a cent counts as none", false, false, false, true, "0.005", "200", "0.00", "", "0.00",
         "200.00"},
        {"VAT added for a French payee with contributions", true, false, true, false, "0", "100", "10.00",
         "10.00 %", "0.00", "100.47"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SettlementPayee p;
        p.calctva = c.calctva;
        p.issociete = c.issociete;
        p.calcchargessociales = c.charges;
        p.isetranger = c.abroad;
        p.withholdingRate = m(c.withholding);
        const SettlementTaxes t = SettlementTaxes::compute(m(c.total), p, frenchRates());
        EXPECT_EQ(s(t.tva), c.tva);
        EXPECT_EQ(t.labeltva, QString::fromUtf8(c.label));
        EXPECT_EQ(s(t.retenuesalasource), c.retenue);
        EXPECT_EQ(s(t.totalApresCotisationsEtTaxes), c.after);
    }
}

TEST(PaymentDecisionTest, CarriedBalanceCases)
{
    struct Case {
        const char *nsolde;
        PaymentChoice choice;
        const char *threshold, *pourSeuil;
        const char *written;
        const char *log;
    };
    // A negative balance is carried even under Pay, and Pay overrides a threshold of 100 for an
    // amount of 30. By threshold, 80 against 100 is carried while 80 against 80 is paid.
    const Case cases[] = {
        {"-50", PaymentChoice::Pay, "0", "100", "-50.00", "      Solde négatif"},
        {"30", PaymentChoice::DoNotPay, "0", "100", "30.00", "      On ne paye pas"},
        {"30", PaymentChoice::Pay, "100", "30", "0.00", "      On paye"},
        {"80", PaymentChoice::ByThreshold, "100", "80", "80.00", "      Solde positif < Seuil"},
        {"80", PaymentChoice::ByThreshold, "80", "80", "0.00", "      Solde nul"},
        {"0", PaymentChoice::ByThreshold, "0", "0", "0.00", "      Solde nul"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log);
        const CarriedBalance b = carriedBalance(m(c.nsolde), c.choice, m(c.threshold), m(c.pourSeuil));
        EXPECT_EQ(s(b.solde), c.written);
        EXPECT_STREQ(b.logLine, c.log);
    }
    // The threshold is inclusive: a cent below 50 is not due, exactly 50 is.
    EXPECT_FALSE(paymentDue(PaymentChoice::ByThreshold, m("50"), m("49.99")));
    EXPECT_TRUE(paymentDue(PaymentChoice::ByThreshold, m("50"), m("50")));
}
