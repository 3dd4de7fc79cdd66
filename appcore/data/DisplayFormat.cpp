#include "appcore/data/DisplayFormat.h"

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
    default:
        return value.toString();
    }
}

QString DisplayFormat::format(double value) const
{
    return formatDecimalText(QString::number(value, 'f', m_maxDecimals));
}

QString DisplayFormat::format(Money value) const
{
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
    while (decimals.size() > m_minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    while (integerPart.startsWith(u'0'))
        integerPart.remove(0, 1);
    if (integerPart.size() < m_minIntegerDigits)
        integerPart = QString(m_minIntegerDigits - integerPart.size(), u'0') + integerPart;
    if (negative && integerPart.count(u'0') == integerPart.size() && decimals.count(u'0') == decimals.size())
        negative = false; // "-0,00" reads as a fault
    if (m_grouping) {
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
