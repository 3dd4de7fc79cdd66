#pragma once

#include "appcore/core/Variant.h"

#include <QString>

namespace zelmo
{

// A number mask as the windows give them ("### ##0.00 €", "##0.00 %",
// ",0.00", "0.##"): '0' a digit always written, '#' a digit written when
// needed, the first '.' the decimal separator, ',' or a blank between digit
// placeholders asks for thousands grouping; other characters before or after
// the digits are written as they stand. Amounts are never scaled, so a
// percentage is stored as a number of percent. Output uses the French
// separators: ',' for decimals and a blank between thousands.
class DisplayFormat
{
public:
    DisplayFormat() = default;
    explicit DisplayFormat(const QString &mask);

    // The shared editor settings for amounts and percentages.
    static const QString Euros;    // "### ##0.00 €"
    static const QString Percents; // "##0.00 %"

    bool isValid() const { return !m_mask.isEmpty(); }
    const QString &mask() const { return m_mask; }

    // Null and Empty give an empty text; dates and times follow a date mask
    // ("dd/mm/yyyy", "mmm yyyy", "dd/mm/yyyy hh:nn"); other non-numbers are
    // written as text.
    QString format(const Variant &value) const;
    QString format(double value) const;
    QString format(Money value) const;

private:
    bool isDateMask() const;
    QString qtDateMask() const;
    // `digits` holds an optional '-' then digits, a '.' and decimals.
    QString formatDecimalText(QString digits) const;

    QString m_mask;
    QString m_prefix;
    QString m_suffix;
    int m_minIntegerDigits = 0;
    int m_minDecimals = 0;
    int m_maxDecimals = 0;
    bool m_grouping = false;
};

} // namespace zelmo
