/*
 * Groups the pre-imported lines by currency with their stored rates, tells whether there is a
 * currency to ask about, and writes the chosen rates to `currencyrates`. ApplyUserAdjustments
 * takes its rates from that table, so new ones must be stored before it runs to affect the
 * amounts.
 */
#include "salesimports/SalesCurrencyRates.h"

#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"
#include "salesimports/SalesAdjustments.h"

namespace zelmo::salesimports
{

std::vector<SalesCurrencyRow> readSalesCurrencies(db::Connection &connection)
{
    db::Query q(connection);
    // NULL, empty and blank codes fall into one group, sorted first. Rate and description are
    // fixed per code, so grouping by all three still gives one row per code.
    q.setSql(QStringLiteral("SELECT NULLIF(TRIM(COALESCE(tv.currency,'')),'') AS currency, "
                            "COALESCE(cr.rate,1) AS savedrate, "
                            "COALESCE((SELECT c.description FROM currencyrates c "
                            "WHERE TRIM(COALESCE(c.currency,''))=TRIM(COALESCE(tv.currency,'')) "
                            "ORDER BY c.idcurrencyrate LIMIT 1),'')::VARCHAR(100) AS description, "
                            "SUM(originalamount) AS total FROM tmpventes tv LEFT JOIN ") +
             storedRatesRelation() +
             QStringLiteral(" cr ON cr.currency=TRIM(COALESCE(tv.currency,'')) "
                            "GROUP BY 1,2,3 ORDER BY 1 NULLS FIRST"));
    q.open();
    std::vector<SalesCurrencyRow> rows;
    const db::ResultSet &r = q.result();
    for (int i = 0; i < r.rowCount(); ++i) {
        SalesCurrencyRow row;
        row.Currency = r.value(i, "currency").toString();
        row.description = r.value(i, "description").toString();
        row.AmountInCurrency = r.value(i, "total").toDouble();
        row.SavedRate = r.value(i, "savedrate").toDouble();
        // A row left alone on the page thus writes its stored rate back.
        row.NewRate = row.SavedRate;
        rows.push_back(row);
    }
    return rows;
}

bool currenciesPageNeeded(const std::vector<SalesCurrencyRow> &rows)
{
    // A sole row with an empty currency covers all lines, as the rows are grouped by code. An
    // empty list gives true.
    return !(rows.size() == 1 && rows.front().Currency.isEmpty());
}

void storeSalesCurrencyRates(db::Connection &connection, const std::vector<SalesCurrencyRow> &rows)
{
    db::TransactionGuard transaction(connection);
    db::Query q(connection);
    for (const SalesCurrencyRow &row : rows) {
        const Variant description = row.description.isEmpty() ? Variant::null() : Variant(row.description);
        // The update reaches every stored row whose trimmed code matches, so duplicates of a code
        // end with one rate. When it touches none, the code is new and is inserted.
        q.setSql(QStringLiteral("UPDATE currencyrates SET rate=:r, description=:d "
                                "WHERE TRIM(COALESCE(currency,''))=TRIM(:c::TEXT)"));
        q.bind(QStringLiteral("r"), row.NewRate);
        q.bind(QStringLiteral("d"), description);
        q.bind(QStringLiteral("c"), row.Currency);
        q.execute();
        if (q.rowsAffected() > 0)
            continue;
        q.setSql(QStringLiteral("INSERT INTO currencyrates (rate,currency,description) VALUES (:r,:c,:d)"));
        q.bind(QStringLiteral("r"), row.NewRate);
        q.bind(QStringLiteral("c"), row.Currency);
        q.bind(QStringLiteral("d"), description);
        q.execute();
    }
    transaction.commit();
}

} // namespace zelmo::salesimports
