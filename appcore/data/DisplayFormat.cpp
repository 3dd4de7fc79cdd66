/*
 * Turns a mask into a prefix, a suffix, digit counts and a grouping flag once, in the constructor,
 * then writes values with them. Numbers of every kind become plain decimal text with a '.', and
 * formatDecimalText alone applies padding, grouping, sign and separators to it. Dates bypass those
 * parts: their mask is translated to Qt's letters each time a value is written.
 */
#include "appcore/data/DisplayFormat.h"

#include "appcore/core/DateTimeValue.h"

namespace zelmo
{

const QString DisplayFormat::Euros = QStringLiteral("### ##0.00 €");
const QString DisplayFormat::Percents = QStringLiteral("##0.00 %");

namespace
{

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

} // namespace

DisplayFormat::DisplayFormat(const QString &mask) : m_mask(mask)
{
    int first = -1;
    int last = -1;
    // The number part runs from the first to the last placeholder, '.' or ','. In "### ##0.00 €"
    // it ends at the last '0', which leaves " €" as the suffix.
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (isPlaceholder(c) || c == u'.' || c == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        m_prefix = mask;
        return;
    }
    m_prefix = mask.left(first);
    m_suffix = mask.mid(last + 1);
    bool inDecimals = false;
    bool seenDigit = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = mask.at(i);
        // A '0' raises both decimal counts and a '#' only the maximum, so "0.##" gives a minimum
        // of 0 and a maximum of 2.
        if (c == u'.' && !inDecimals) {
            inDecimals = true;
        } else if (c == u'0') {
            if (inDecimals) {
                ++m_minDecimals;
                ++m_maxDecimals;
            } else {
                ++m_minIntegerDigits;
            }
            seenDigit = true;
        } else if (c == u'#') {
            if (inDecimals)
                ++m_maxDecimals;
            seenDigit = true;
        } else if (!inDecimals && (c == u',' || (c == u' ' && seenDigit))) {
            m_grouping = true;
        }
    }
}

QString DisplayFormat::format(const Variant &value) const
{
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return QString();
    case Variant::Type::Currency:
        return format(value.toMoney());
    case Variant::Type::Integer:
    case Variant::Type::Int64:
        return format(Money::fromUnits(value.toInt64()));
    case Variant::Type::Float:
        return format(value.toDouble());
    case Variant::Type::Date:
    case Variant::Type::DateTime:
        if (isDateMask())
            return datetime::toDateTime(value.toDateTime()).toString(qtDateMask());
        return value.toString();
    default:
        return value.toString();
    }
}

bool DisplayFormat::isDateMask() const
{
    // A '0' or '#' rules a date out, so a number mask whose unit contains a d, m or y is still a
    // number mask.
    return !m_mask.isEmpty() && !m_mask.contains(QLatin1Char('0')) && !m_mask.contains(QLatin1Char('#')) &&
           (m_mask.contains(QLatin1Char('d'), Qt::CaseInsensitive) ||
            m_mask.contains(QLatin1Char('y'), Qt::CaseInsensitive) ||
            m_mask.contains(QLatin1Char('m'), Qt::CaseInsensitive));
}

// Date masks are written as the users know them: d, m, y for the date, h,
// n (or m after h) and s for the time, case ignored.
QString DisplayFormat::qtDateMask() const
{
    const QString mask = m_mask.toLower();
    QString out;
    // Qt writes months as 'M' and minutes as 'm'. An 'm' means minutes once an hour was seen,
    // until a 'd' or 'y' returns to the date: "hh:mm dd/mm" becomes "hh:mm dd/MM".
    bool afterHour = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('h')) {
            afterHour = true;
            out += QLatin1Char('h');
        } else if (c == QLatin1Char('n')) {
            out += QLatin1Char('m');
        } else if (c == QLatin1Char('m')) {
            out += afterHour ? QLatin1Char('m') : QLatin1Char('M');
        } else if (c == QLatin1Char('d') || c == QLatin1Char('y')) {
            afterHour = false;
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

QString DisplayFormat::format(double value) const
{
    return formatDecimalText(QString::number(value, 'f', m_maxDecimals));
}

QString DisplayFormat::format(Money value) const
{
    // Money is asked for four decimals at most; a mask with six gets two zeros appended.
    if (m_maxDecimals > 4)
        return formatDecimalText(QString::fromStdString(value.toString(4)) +
                                 QString(m_maxDecimals - 4, u'0'));
    return formatDecimalText(QString::fromStdString(value.toString(m_maxDecimals)));
}

QString DisplayFormat::formatDecimalText(QString digits) const
{
    bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    const qsizetype dot = digits.indexOf(u'.');
    QString integerPart = dot < 0 ? digits : digits.left(dot);
    QString decimals = dot < 0 ? QString() : digits.mid(dot + 1);
    // The text arrives with the maximum of decimals; only zeros beyond the minimum go. With
    // "0.##", "0.50" loses one zero, its integer part is emptied and padded back to "0", and the
    // result is "0,5".
    while (decimals.size() > m_minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    while (integerPart.startsWith(u'0'))
        integerPart.remove(0, 1);
    if (integerPart.size() < m_minIntegerDigits)
        integerPart = QString(m_minIntegerDigits - integerPart.size(), u'0') + integerPart;
    // Tested after rounding and trimming: -0.004 under two decimals arrives as "-0.00" and is
    // written without its sign.
    if (negative && integerPart.count(u'0') == integerPart.size() && decimals.count(u'0') == decimals.size())
        negative = false; // "-0,00" reads as a fault
    if (m_grouping) {
        // Working from the right keeps the positions still to come valid: "1234567" gets a blank
        // at 4, then at 1, giving "1 234 567".
        for (qsizetype i = integerPart.size() - 3; i > 0; i -= 3)
            integerPart.insert(i, u' ');
    }
    QString out;
    if (negative)
        out += u'-';
    out += m_prefix + integerPart;
    if (!decimals.isEmpty())
        out += u',' + decimals;
    return out + m_suffix;
}

} // namespace zelmo
