#pragma once

#include <QString>

#include <vector>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// A row of the currencies page: one currency code of the pre-imported lines.
struct SalesCurrencyRow {
    QString Currency; // empty for lines without a currency
    QString description;
    double AmountInCurrency = 0;
    double SavedRate = 1;
    double NewRate = 1;
    double Amount() const { return AmountInCurrency * NewRate; }
};

// The currency codes of `tmpventes` with their total and stored rate.
std::vector<SalesCurrencyRow> readSalesCurrencies(db::Connection &connection);

// The currencies page is skipped when every line is without a currency.
bool currenciesPageNeeded(const std::vector<SalesCurrencyRow> &rows);

// Stores each row's NewRate (and description) in `currencyrates`, in one
// transaction: a code already stored gets the rate and description on its
// rows, a new code a row of its own.
void storeSalesCurrencyRates(db::Connection &connection, const std::vector<SalesCurrencyRow> &rows);

} // namespace zelmo::salesimports
