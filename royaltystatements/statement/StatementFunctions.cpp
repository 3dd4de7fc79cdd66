/*
 * Rounds amounts and turns them into the text a statement shows. The money and number formatters
 * share one helper, which rounds half to even and then works on the decimal text, with separators
 * passed in by the caller. FCURR chooses these and the place of the sign by language, while the
 * cell formatters keep one form. The currency sign is read from the system locale at each call.
 */
#include "royaltystatements/statement/StatementFunctions.h"

#include "appcore/core/MoneyRounding.h"

#include <QFileInfo>
#include <QLocale>

namespace zelmo::royaltystatements
{

namespace
{

// Groups the integer part of "1234.50" by three with `thousands`, and puts
// `decimal` in place of the point.
QString grouped(Money value, int decimals, const QString &thousands, const QString &decimal)
{
    QString text = QString::fromStdString(value.roundedHalfEven(decimals).toString(decimals));
    // The minus comes off before grouping, so that only digits are counted in threes; left in,
    // "-123" would become "- 123".
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString integer = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // Working from the right keeps the positions still to come valid: "1234567" is split at 4,
    // then at 1. Stopping above 0 spares "123" a leading separator.
    for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
        integer.insert(i, thousands);
    QString out = integer;
    if (!fraction.isEmpty())
        out += decimal + fraction;
    return negative ? QLatin1Char('-') + out : out;
}

} // namespace

QString statementLanguage(bool english)
{
    return english ? QStringLiteral("en") : QStringLiteral("lo");
}

Money ARRONDIS(std::optional<double> value)
{
    if (!value)
        return Money();
    return ARRONDIS(RoundTo8Decimals(*value));
}

Money ARRONDIS(Money value)
{
    // The second rounding sees only four decimals: 0.12345 reaches it as 0.1234.
    return RoundCurrency2Logged(value.roundedHalfEven(4));
}

QString ESCAPE(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

bool FILEEXISTS(const QString &fileName)
{
    return !fileName.isEmpty() && QFileInfo::exists(fileName);
}

QString statementCurrencySign()
{
    const QString sign = QLocale::system().currencySymbol();
    return sign.isEmpty() || sign == QStringLiteral("¤") ? QStringLiteral("€") : sign;
}

QString FCURR(Money value, const QString &language)
{
    const QString sign = statementCurrencySign();
    if (language == QLatin1String("en")) {
        // The absolute value is grouped so the minus can precede the sign: -1234.5 gives "-€
        // 1,234.50".
        const QString n =
            grouped(value < Money() ? -value : value, 2, QStringLiteral(","), QStringLiteral("."));
        return (value < Money() ? QStringLiteral("-") : QString()) + sign + QLatin1Char(' ') + n;
    }
    return grouped(value, 2, QStringLiteral(" "), QStringLiteral(",")) + QLatin1Char(' ') + sign;
}

QString FCURRPM(Money value, const QString &language)
{
    const QString prefix = value > Money()   ? QStringLiteral("+ ")
                           : value < Money() ? QStringLiteral("- ")
                                             : QString();
    return prefix + FCURR((value < Money() ? -value : value).roundedHalfEven(4), language);
}

QString formatMoneyCell(Money value, int decimals)
{
    return grouped(value, decimals, QStringLiteral(" "), QStringLiteral(",")) + QLatin1Char(' ') +
           statementCurrencySign();
}

QString formatNumberCell(Money value, int decimals)
{
    return grouped(value, decimals, QStringLiteral(" "), QStringLiteral(","));
}

QString formatRateCell(Money percent)
{
    return formatNumberCell(percent, 2) + QStringLiteral(" %");
}

QString formatQuantityCell(qint64 quantity)
{
    return grouped(Money::fromUnits(quantity), 0, QStringLiteral(" "), QString());
}

QString blankWhenZero(Money value, const std::function<QString(Money)> &format)
{
    // The unrounded value is tested, so 0.001 is not blank but shows as "0,00" at two decimals.
    return value == Money() ? QString() : format(value);
}

} // namespace zelmo::royaltystatements
