#pragma once

#include "appcore/core/Money.h"

#include <QString>

#include <optional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// The distributor's adjustments of the pre-imported lines, preset from the
// distributor and edited on the preview page.
struct SalesAdjustmentSettings {
    QString sourceModel;               // "*" (or empty): the source as read
    bool forceStream = false;          // every line becomes a stream
    std::optional<double> tauxAGarder; // percentage kept; none = 100
    std::optional<Money> contreValeur; // total to reach; none or 0 = none
};

// The stored rate of each currency code, one row per trimmed code (the
// lowest key wins), as a relation `currency, rate` to join on
// TRIM(COALESCE(line currency, '')).
QString storedRatesRelation();

// T: the sum of every line's original amount at its stored rate (1 for a
// currency without one).
Money originalAmountTotal(db::Connection &connection);

// The counter-value coefficient for `counterValue` over T; refuses a zero T
// with "Le montant original est nul, opération impossible.".
double counterValueCoefficient(db::Connection &connection, Money counterValue);

// Recomputes source, stream flag, currency, amount and (with a counter
// value) unit price of every line of `tmpventes` from its original columns.
void ApplyUserAdjustments(db::Connection &connection, const SalesAdjustmentSettings &settings);

} // namespace zelmo::salesimports
