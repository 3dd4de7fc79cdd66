#pragma once

#include "appcore/core/Money.h"

#include <QString>

#include <functional>
#include <optional>

namespace zelmo::royaltystatements
{

// The statement language: "en" for a payee in English, "lo" otherwise.
QString statementLanguage(bool english);

// The rounding of the statement's money rules: to 4 decimals, ties to even,
// then to cents by the logged rounding. NULL counts as 0.
Money ARRONDIS(std::optional<double> value);
Money ARRONDIS(Money value);

// Every single quote doubled.
QString ESCAPE(const QString &text);

bool FILEEXISTS(const QString &fileName);

// The currency sign of the workstation's locale, "€" when it has none.
QString statementCurrencySign();

// An amount with 2 decimals and the currency sign in the statement
// language's form: "€ 1,234.50" in English, "1 234,50 €" otherwise.
QString FCURR(Money value, const QString &language);
// "+ " or "- " (nothing at 0), then FCURR of the absolute value.
QString FCURRPM(Money value, const QString &language);

// The cells' French display forms: money with `decimals` and the sign
// ("1 234,5000 €"), a plain number ("1 234,50"), a rate "##0.00 %"
// ("12,50 %"), a quantity "### ### ##0" ("1 234 567").
QString formatMoneyCell(Money value, int decimals = 2);
QString formatNumberCell(Money value, int decimals = 2);
QString formatRateCell(Money percent);
QString formatQuantityCell(qint64 quantity);
// Any of the above, blank for zero.
QString blankWhenZero(Money value, const std::function<QString(Money)> &format);

} // namespace zelmo::royaltystatements
