/*
 * Converts between typed numbers and doubles. Reading strips the ends, rebuilds the number as
 * plain ASCII with a '.' and hands it to numbertext; writing goes the other way and puts a ','
 * back.
 */
#include "appcore/core/TypedNumber.h"

#include "appcore/core/NumberText.h"

#include <string>

namespace zelmo
{

namespace
{

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F);
}

bool isUnit(QChar c)
{
    return c == QLatin1Char('%') || c == QChar(0x20AC);
}

} // namespace

std::optional<double> readTypedNumber(QStringView typed)
{
    qsizetype b = 0;
    qsizetype e = typed.size();
    // Blanks and one unit sign at either end.
    const auto trim = [&] {
        while (b < e && isBlank(typed[b]))
            ++b;
        while (e > b && isBlank(typed[e - 1]))
            --e;
    };
    trim();
    // One sign is removed, the end being tried first; in "%5%" the first '%' remains and the loop
    // refuses it.
    if (b < e && isUnit(typed[e - 1]))
        --e;
    else if (b < e && isUnit(typed[b]))
        ++b;
    // Needed again because "12 %" leaves "12 " once the sign is gone.
    trim();
    std::string number;
    if (b < e && (typed[b] == QLatin1Char('-') || typed[b] == QLatin1Char('+'))) {
        if (typed[b] == QLatin1Char('-'))
            number += '-';
        ++b;
    }
    bool digits = false;
    bool separator = false;
    for (qsizetype i = b; i < e; ++i) {
        const QChar c = typed[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            number += char(c.unicode());
            digits = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (separator)
                return std::nullopt;
            separator = true;
            number += '.';
        } else if (isBlank(c) && !separator && digits) {
            // Only after a digit and before the separator: "1 234,5" becomes "1234.5", while "- 5"
            // and "1,2 3" are refused.
            continue; // between thousands
        } else {
            return std::nullopt;
        }
    }
    // Refuses "", "-" and ",".
    if (!digits)
        return std::nullopt;
    return numbertext::toDouble(QString::fromLatin1(number));
}

QString typedNumberText(double value, int decimals)
{
    QString text = decimals >= 0 ? QString::number(value, 'f', decimals) : numbertext::fromDouble(value);
    // 12.5 at two decimals goes "12.50", "12.5", "12,5". Skipped at 0 decimals, where "100" must
    // keep its zeros.
    if (decimals > 0) {
        // Rounded to `decimals`: the zeros after the last digit say nothing.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // -0.001 at two decimals is cut down to "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace zelmo
