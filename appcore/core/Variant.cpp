#include "appcore/core/Variant.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/NumberText.h"

#include <cmath>
#include <limits>

namespace zelmo {

namespace {

// Zeros are cut before the point, which stops the loop: "12.5000" gives "12.5", and "100.0000"
// gives "100." and then "100".
QString moneyText(Money m)
{
    QString s = QString::fromStdString(m.toString(4));
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// Whole values below 1e15 print through qint64, where the cast cannot overflow: 3.0 gives "3". The
// others get 15 significant digits, so 0.1 + 0.2 prints "0.3". Infinities and NaN fail the first
// test and take the second form.
QString floatText(double v)
{
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', 15);
}

// Leaves *out untouched when the text is no number.
bool parseDoubleText(const QString &text, double *out)
{
    const std::optional<double> v = numbertext::toDouble(text);
    if (v)
        *out = *v;
    return v.has_value();
}

} // namespace

Variant Variant::fromDateTime(double days)
{
    // Built as a Float and then retagged, which works because the three real-valued kinds share
    // one storage member.
    Variant v(days);
    v.m_type = Type::DateTime;
    return v;
}

Variant Variant::fromDate(double days)
{
    // Cutting toward zero keeps the day before the epoch too: -1.25 gives -1, since the fraction
    // counts forward from midnight.
    Variant v(std::trunc(days));
    v.m_type = Type::Date;
    return v;
}

bool Variant::isNumeric() const
{
    switch (m_type) {
    case Type::Integer:
    case Type::Int64:
    case Type::Float:
    case Type::Currency:
        return true;
    default:
        return false;
    }
}

QString Variant::typeName(Type t)
{
    switch (t) {
    case Type::Empty: return QStringLiteral("Empty");
    case Type::Null: return QStringLiteral("Null");
    case Type::Boolean: return QStringLiteral("Boolean");
    case Type::Integer: return QStringLiteral("Integer");
    case Type::Int64: return QStringLiteral("Int64");
    case Type::Float: return QStringLiteral("Double");
    case Type::Currency: return QStringLiteral("Currency");
    case Type::Date: return QStringLiteral("Date");
    case Type::DateTime: return QStringLiteral("Date");
    case Type::Text: return QStringLiteral("String");
    case Type::IntArray: return QStringLiteral("Array");
    }
    return QStringLiteral("Unknown");
}

QString Variant::typeName() const
{
    return typeName(m_type);
}

QString Variant::toString() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
        return QString();
    case Type::Boolean:
        return m_u.boolean ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer:
    case Type::Int64:
        return QString::number(m_u.integer);
    case Type::Float:
        return floatText(m_u.real);
    case Type::Currency:
        return moneyText(m_u.money);
    case Type::Date:
        return datetime::toDate(m_u.real).toString(QStringLiteral("yyyy-MM-dd"));
    case Type::DateTime: {
        const QDateTime dt = datetime::toDateTime(m_u.real);
        // At exactly midnight the time is dropped, so the text no longer tells a DateTime from a
        // Date.
        if (dt.time().msecsSinceStartOfDay() == 0)
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case Type::Text:
        return m_u.text;
    case Type::IntArray: {
        QStringList parts;
        for (qint64 v : m_u.array)
            parts << QString::number(v);
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    }
    return QString();
}

// Empty and Null count as successful conversions to 0; an array or an unreadable text gives 0 with
// the flag false.
double Variant::toDouble(bool *ok) const
{
    bool good = true;
    double r = 0;
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
        break;
    case Type::Boolean:
        r = m_u.boolean ? -1 : 0; // Delphi's True is -1 as a number
        break;
    case Type::Integer:
    case Type::Int64:
        r = static_cast<double>(m_u.integer);
        break;
    case Type::Float:
    case Type::Date:
    case Type::DateTime:
        r = m_u.real;
        break;
    case Type::Currency:
        r = m_u.money.toDouble();
        break;
    case Type::Text:
        good = parseDoubleText(m_u.text, &r);
        if (!good)
            r = 0;
        break;
    case Type::IntArray:
        good = false;
        break;
    }
    if (ok)
        *ok = good;
    return r;
}

qint64 Variant::toInt64(bool *ok) const
{
    bool good = true;
    qint64 r = 0;
    switch (m_type) {
    case Type::Integer:
    case Type::Int64:
        r = m_u.integer;
        break;
    case Type::Text: {
        // Read as an integer first, because a double cannot hold every integer above 2^53:
        // "9007199254740993" would lose its last digit. A text such as "12.0" fails here and takes
        // the double path.
        r = m_u.text.trimmed().toLongLong(&good);
        if (!good) {
            double d = 0;
            // The bound lies just under the qint64 limit, so llround cannot overflow; NaN fails
            // the comparison as well.
            good = parseDoubleText(m_u.text, &d) && std::fabs(d) < 9.2e18;
            r = good ? std::llround(d) : 0;
        }
        break;
    }
    case Type::Currency:
        // Works on the raw integer, so a large amount loses no digits to a double.
        r = divideHalfEven(m_u.money.raw(), Money::Scale);
        break;
    // llround takes halves away from zero: a Float of 2.5 gives 3 and -2.5 gives -3.
    default: {
        const double d = toDouble(&good);
        good = good && std::fabs(d) < 9.2e18;
        r = good ? std::llround(d) : 0;
        break;
    }
    }
    if (ok)
        *ok = good;
    return r;
}

int Variant::toInt(bool *ok) const
{
    bool good = false;
    const qint64 v = toInt64(&good);
    // A failed toInt64() gives 0, which passes this range test, but the flag it set to false stays
    // false.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        good = false;
    if (ok)
        *ok = good;
    return good ? static_cast<int>(v) : 0;
}

Money Variant::toMoney(bool *ok) const
{
    // Stays unset when no conversion succeeds, which gives both the false flag and the zero amount
    // below.
    std::optional<Money> r;
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
        r = Money();
        break;
    case Type::Currency:
        r = m_u.money;
        break;
    case Type::Integer:
    case Type::Int64:
        r = Money::fromUnits(m_u.integer);
        break;
    case Type::Text:
        // Parsed from the text itself, so decimal amounts do not pass through a binary double.
        r = Money::parse(m_u.text.toStdString());
        break;
    default: {
        bool good = false;
        const double d = toDouble(&good);
        if (good)
            r = Money::fromDouble(d);
        break;
    }
    }
    if (ok)
        *ok = r.has_value();
    return r.value_or(Money());
}

// A text must be one of the listed words or blank: "2" fails and gives false, whereas an Integer 2
// gives true by the comparison with zero.
bool Variant::toBool(bool *ok) const
{
    bool good = true;
    bool r = false;
    switch (m_type) {
    case Type::Boolean:
        r = m_u.boolean;
        break;
    case Type::Text: {
        const QString t = m_u.text.trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1")
            || t == QLatin1String("yes") || t == QLatin1String("oui") || t == QLatin1String("-1"))
            r = true;
        else if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0")
                 || t == QLatin1String("no") || t == QLatin1String("non") || t.isEmpty())
            r = false;
        else
            good = false;
        break;
    }
    case Type::Empty:
    case Type::Null:
        break;
    default:
        r = toDouble(&good) != 0;
        break;
    }
    if (ok)
        *ok = good;
    return r;
}

double Variant::toDateTime(bool *ok) const
{
    // Tries the readings in turn and keeps the first valid one; a date alone counts as its
    // midnight.
    if (m_type == Type::Text) {
        const QString t = m_u.text.trimmed();
        QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (ok)
            *ok = dt.isValid();
        return dt.isValid() ? datetime::fromDateTime(dt) : 0.0;
    }
    // Numbers are taken as days since the epoch, so an Integer 45000 is accepted.
    return toDouble(ok);
}

QVector<qint64> Variant::toIntArray() const
{
    if (m_type == Type::IntArray)
        return m_u.array;
    return {};
}

// The kind is part of the value: Integer 5 and Int64 5 differ, as do Empty and Null. Dataset uses
// this comparison to decide which columns have changed, so a loosened test would change what it
// writes.
bool Variant::operator==(const Variant &other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
        return true;
    case Type::Boolean:
        return m_u.boolean == other.m_u.boolean;
    case Type::Integer:
    case Type::Int64:
        return m_u.integer == other.m_u.integer;
    case Type::Float:
    case Type::Date:
    case Type::DateTime:
        return m_u.real == other.m_u.real;
    case Type::Currency:
        return m_u.money == other.m_u.money;
    case Type::Text:
        return m_u.text == other.m_u.text;
    case Type::IntArray:
        return m_u.array == other.m_u.array;
    }
    return false;
}

} // namespace zelmo
