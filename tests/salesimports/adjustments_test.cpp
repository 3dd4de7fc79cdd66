/*
 * Checks how user adjustments (source name, currency rate, share kept, counter value) turn
 * pre-imported sales lines into final ones, using a PostgreSQL temporary table. A test has
 * makeLines rebuild tmpventes, runs ApplyUserAdjustments on it and compares the single string that
 * lines() makes of the table. All of this must go through one connection, because a temporary
 * table is visible only to the session that created it. The last test also reads the currencies
 * from those lines, changes a rate, stores it and applies it.
 */
#include "SalesImportTestSupport.h"

#include "salesimports/SalesAdjustments.h"
#include "salesimports/SalesCurrencyRates.h"
#include "salesimports/SalesImportError.h"

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;

namespace
{

// tmpventes as a pre-import leaves it, with the given lines.
void makeLines(db::Connection &c, const QString &values)
{
    // Dropping the table first lets a test call this several times. idvente is re-created as a
    // serial column so that numbering restarts at 1 and follows the order of `values`, instead of
    // using the default copied from ventes. source is left out of the insert, so whatever lines()
    // shows there was written by the adjustments.
    c.execScript(
        QStringLiteral(
            "DROP TABLE IF EXISTS tmpventes; CREATE TEMP TABLE tmpventes (LIKE ventes INCLUDING ALL); "
            "ALTER TABLE tmpventes DROP idvente; ALTER TABLE tmpventes ADD idvente SERIAL PRIMARY KEY; "
            "INSERT INTO tmpventes (originalsource, originalamount, originalppd, currency, montant, ppd, "
            "isstream) VALUES ") +
        values);
}

QString lines(db::Connection &c)
{
    // concat_ws skips nulls, so source and currency get a visible `<null>`, while an empty source
    // stays an empty field, as in "/50/1/EUR/f". montant and ppd have no such mark: a null there
    // would shorten the line by one field.
    return c
        .selectValue(
            QStringLiteral("SELECT string_agg(concat_ws('/', COALESCE(source,'<null>'), montant, ppd, "
                           "COALESCE(currency,'<null>'), isstream), ' ' ORDER BY idvente) FROM tmpventes"))
        .toString();
}

} // namespace

TEST(SalesAdjustments, Table)
{
    ZELMO_REQUIRE_PG();
    zelmo::test::SchemaConnection db;
    // USD is stored twice and the expected amounts use the row inserted first: 100 at 0.9 gives
    // 90, where 0.5 would give 50.
    db.connection.execScript(
        QStringLiteral("INSERT INTO currencyrates (currency, rate) VALUES ('USD', 0.9), ('USD', 0.5), "
                       "('EUR', 1)"));
    // The three lines cover a currency with a leading space, an empty source, and a null source
    // with a null currency, whose amount counts at rate 1.
    const QString base =
        QStringLiteral("('FR', 100, 2, ' USD', NULL, 2, false), ('', 50, 1, 'EUR', NULL, 1, false), "
                       "(NULL, 10, 1, NULL, NULL, 1, false)");
    struct Case {
        const char *name;
        SalesAdjustmentSettings settings;
        const char *expected;
    };
    SalesAdjustmentSettings model;
    model.sourceModel = QStringLiteral("DIG-*-FR");
    SalesAdjustmentSettings fixed;
    fixed.sourceModel = QStringLiteral("ABC");
    fixed.forceStream = true;
    SalesAdjustmentSettings star;
    star.sourceModel = QStringLiteral("*");
    SalesAdjustmentSettings half;
    half.tauxAGarder = 50;
    SalesAdjustmentSettings counter;
    counter.contreValeur = Money::fromUnits(1000); // T = 90 + 50 + 10 = 150
    // A star in the model stands for the original source: '' gives "DIG--FR" and a null stays
    // null, whereas a model without a star replaces even the null. Keeping 50 % halves 90 to 45
    // but leaves the unit price at 2. The counter value multiplies both by 1000/150, so 90 becomes
    // 600 and 2 becomes 13.33.
    const std::vector<Case> cases = {
        {"model", model, "DIG-FR-FR/90/2/USD/f DIG--FR/50/1/EUR/f <null>/10/1/<null>/f"},
        {"fixed", fixed, "ABC/90/2/USD/t ABC/50/1/EUR/t ABC/10/1/<null>/t"},
        {"star", star, "FR/90/2/USD/f /50/1/EUR/f <null>/10/1/<null>/f"},
        {"empty model", SalesAdjustmentSettings{}, "FR/90/2/USD/f /50/1/EUR/f <null>/10/1/<null>/f"},
        {"half kept", half, "FR/45/2/USD/f /25/1/EUR/f <null>/5/1/<null>/f"},
        {"counter value", counter,
         "FR/600/13.333333333333334/USD/f /333.33333333333337/6.666666666666667/EUR/f "
         "<null>/66.66666666666667/6.666666666666667/<null>/f"},
    };
    for (const Case &c : cases) {
        makeLines(db.connection, base);
        ApplyUserAdjustments(db.connection, c.settings);
        EXPECT_EQ(lines(db.connection), QString::fromUtf8(c.expected)) << c.name;
        // Running them again gives the same lines.
        ApplyUserAdjustments(db.connection, c.settings);
        // A pass that started from its own result would turn 90 into 81 here, so the adjustments
        // have to start from the original columns.
        EXPECT_EQ(lines(db.connection), QString::fromUtf8(c.expected)) << c.name << " again";
    }
}

// 1000 over a total of 800 scales amounts and unit prices by 1.25; a zero
// total refuses a counter value and leaves the lines as they were.
TEST(SalesAdjustments, CounterValue)
{
    ZELMO_REQUIRE_PG();
    zelmo::test::SchemaConnection db;
    makeLines(db.connection,
              QStringLiteral("('A', 600, 2, NULL, NULL, 2, false), ('B', 200, 4, '', NULL, 4, false)"));
    SalesAdjustmentSettings s;
    s.contreValeur = Money::fromUnits(1000);
    ApplyUserAdjustments(db.connection, s);
    // Line B was given an empty currency and comes out with a null one.
    EXPECT_EQ(lines(db.connection), QStringLiteral("A/750/2.5/<null>/f B/250/5/<null>/f"));

    // The amounts cancel out to zero. The preset 7, 8 and 3 differ from the original values, so a
    // write made before the refusal would show in the final comparison.
    makeLines(db.connection,
              QStringLiteral("('A', 5, 2, NULL, 7, 3, false), ('B', -5, 4, NULL, 8, 3, false)"));
    try {
        ApplyUserAdjustments(db.connection, s);
        FAIL() << "no error";
    } catch (const SalesImportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Le montant original est nul, opération impossible."));
    }
    // source is still null too: not even the source name was written.
    EXPECT_EQ(lines(db.connection), QStringLiteral("<null>/7/3/<null>/f <null>/8/3/<null>/f"));
}

// The currencies page lists each trimmed code once with its stored rate;
// storing keeps descriptions and reaches the lines through the adjustments.
TEST(SalesCurrencyRates, ReadStoreAndApply)
{
    ZELMO_REQUIRE_PG();
    zelmo::test::SchemaConnection db;
    db.connection.execScript(QStringLiteral("INSERT INTO currencyrates (currency, rate, description) VALUES "
                                          "('USD', 0.9, 'Dollar')"));
    makeLines(db.connection,
              QStringLiteral("('A', 100, 1, 'USD', NULL, 1, false), ('B', 20, 1, ' USD ', NULL, 1, false), "
                             "('C', 7, 1, NULL, NULL, 1, false)"));
    // 'USD' and ' USD ' fall into one row of 100 + 20 = 120, worth 108 at 0.9. The line without a
    // currency gets a row with an empty code, sorted first, at rate 1.
    std::vector<SalesCurrencyRow> rows = readSalesCurrencies(db.connection);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Currency, QString());
    EXPECT_DOUBLE_EQ(rows[0].SavedRate, 1);
    EXPECT_EQ(rows[1].Currency, QStringLiteral("USD"));
    EXPECT_EQ(rows[1].description, QStringLiteral("Dollar"));
    EXPECT_DOUBLE_EQ(rows[1].AmountInCurrency, 120);
    EXPECT_DOUBLE_EQ(rows[1].Amount(), 108);
    EXPECT_TRUE(currenciesPageNeeded(rows));

    rows[1].NewRate = 0.8;
    rows[0].description = QStringLiteral("Sans devise");
    storeSalesCurrencyRates(db.connection, rows);
    // quote_literal makes the empty code visible as ''. USD keeps its place before the new row
    // although `rows` lists it second, and it still has a single row.
    EXPECT_EQ(
        db.connection
            .selectValue(QStringLiteral("SELECT string_agg(concat_ws('/', quote_literal(currency), rate, "
                                        "description), ' ' ORDER BY idcurrencyrate) FROM currencyrates"))
            .toString(),
        QStringLiteral("'USD'/0.8/Dollar ''/1/Sans devise"));
    ApplyUserAdjustments(db.connection, SalesAdjustmentSettings{});
    EXPECT_EQ(lines(db.connection), QStringLiteral("A/80/1/USD/f B/16/1/USD/f C/7/1/<null>/f"));

    // With nothing but lines without a currency, there is no rate to ask for.
    makeLines(db.connection, QStringLiteral("('A', 100, 1, NULL, NULL, NULL, false)"));
    EXPECT_FALSE(currenciesPageNeeded(readSalesCurrencies(db.connection)));
}
