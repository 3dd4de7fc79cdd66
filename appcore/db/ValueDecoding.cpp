/*
 * Turns the text in which PostgreSQL sends a value into a typed Variant. variantTypeFor and
 * decodeValue switch on the same type OIDs, so a new type has to be added to both. The first
 * answers for a whole column, the second for one value, and the two can differ: a text that a
 * decoder cannot read comes back as Text, and a numeric may come back as Float.
 */
#include "appcore/db/ValueDecoding.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/db/PgTypes.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <limits>

namespace zelmo::db
{

namespace
{

// Declared scale of a numeric column, -1 when none was declared.
int numericScale(int typeModifier)
{
    // The modifier is ((precision << 16) | scale) + 4. For numeric(10,2) that is 655366; taking
    // off 4 and masking with 0xffff leaves 2.
    if (typeModifier < 4)
        return -1;
    return (typeModifier - 4) & 0xffff;
}

Variant textVariant(std::string_view text)
{
    return Variant(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

Variant decodeFloat(std::string_view text)
{
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // PostgreSQL's spellings of the special values are matched before the general parse. What is
    // no readable double stays Text.
    if (bytes == "NaN")
        return Variant(std::numeric_limits<double>::quiet_NaN());
    if (bytes == "Infinity")
        return Variant(std::numeric_limits<double>::infinity());
    if (bytes == "-Infinity")
        return Variant(-std::numeric_limits<double>::infinity());
    bool ok = false;
    const double v = bytes.toDouble(&ok);
    return ok ? Variant(v) : textVariant(text);
}

Variant decodeNumeric(int typeModifier, std::string_view text)
{
    const int scale = numericScale(typeModifier);
    if (scale > 4)
        return decodeFloat(text);
    const auto dot = text.find('.');
    if (scale < 0 && dot != std::string_view::npos) {
        // Undeclared scale: exact as money only when the digits past the
        // fourth decimal are all zero.
        const std::string_view decimals = text.substr(dot + 1);
        // 12.34000 has only a 0 after its fourth decimal and goes on to Money; 12.34567 has a 7
        // there and becomes a Float.
        if (decimals.size() > 4 && decimals.substr(4).find_first_not_of('0') != std::string_view::npos)
            return decodeFloat(text);
    }
    // Also reached for a declared scale of 0 to 4 and for whole numbers, which have no decimals to
    // inspect.
    if (const auto money = Money::parse(text))
        return Variant(*money);
    return decodeFloat(text); // too large for money, or NaN
}

Variant decodeInteger(std::string_view text, bool wide)
{
    qint64 v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars would accept the 12 of "12x", so the end is compared too. A number too large for
    // qint64 sets ec and stays Text.
    if (ec != std::errc() || end != text.data() + text.size())
        return textVariant(text);
    // The narrow form is used for int2 and int4, whose values fit in an int.
    return wide ? Variant(v) : Variant(static_cast<int>(v));
}

Variant decodeDate(std::string_view text)
{
    const QDate d =
        QDate::fromString(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), Qt::ISODate);
    if (!d.isValid())
        return textVariant(text); // infinity, BC dates
    return Variant::fromDate(datetime::fromDate(d));
}

Variant decodeTimestamp(std::string_view text, bool withZone)
{
    QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    if (withZone) {
        // The server writes "+01" or "+05:30"; Qt wants "+01:00".
        static const QRegularExpression shortOffset(QStringLiteral("([+-]\\d\\d)$"));
        // A final +01 becomes +01:00, while +05:30 is left alone because its last two digits
        // follow a colon, not a sign.
        s.replace(shortOffset, QStringLiteral("\\1:00"));
    }
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    // An "infinity" timestamp ends here and stays Text.
    if (!dt.isValid())
        return textVariant(text);
    // A timestamp without zone keeps its clock time as written; one with a zone is moved to this
    // machine's local time.
    if (withZone)
        dt = dt.toLocalTime();
    return Variant::fromDateTime(datetime::fromDateTime(dt));
}

Variant decodeIntArray(std::string_view text)
{
    // One dimension, no NULL element: "{1,2,3}".
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        return textVariant(text);
    QVector<qint64> values;
    std::string_view body = text.substr(1, text.size() - 2);
    while (!body.empty()) {
        // From "1,2,3" the item is 1 and "2,3" remains. The last item has no comma, so substr
        // takes the rest. "{}" never enters the loop and gives an empty array.
        const auto comma = body.find(',');
        const std::string_view item = body.substr(0, comma);
        qint64 v = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        // A NULL element or the "{1" of a nested array fails here, and the whole value stays Text
        // rather than losing an element.
        if (ec != std::errc() || end != item.data() + item.size())
            return textVariant(text);
        values << v;
        if (comma == std::string_view::npos)
            break;
        body.remove_prefix(comma + 1);
    }
    return Variant(values);
}

} // namespace

Variant::Type variantTypeFor(unsigned int typeOid, int typeModifier)
{
    using T = Variant::Type;
    switch (typeOid) {
    case pgtype::Bool:
        return T::Boolean;
    case pgtype::Int2:
    case pgtype::Int4:
        return T::Integer;
    case pgtype::Int8:
    case pgtype::Oid:
        return T::Int64;
    case pgtype::Float4:
    case pgtype::Float8:
        return T::Float;
    case pgtype::Numeric:
        // An undeclared scale is -1, so such a column reports Currency although decodeNumeric may
        // give Float for single values.
        return numericScale(typeModifier) > 4 ? T::Float : T::Currency;
    case pgtype::Date:
        return T::Date;
    case pgtype::Timestamp:
    case pgtype::TimestampTz:
        return T::DateTime;
    case pgtype::Int2Array:
    case pgtype::Int4Array:
    case pgtype::Int8Array:
        return T::IntArray;
    default:
        return T::Text;
    }
}

Variant decodeValue(unsigned int typeOid, int typeModifier, std::string_view text)
{
    switch (typeOid) {
    case pgtype::Bool:
        // PostgreSQL writes booleans as "t" and "f".
        return Variant(text == "t");
    case pgtype::Int2:
    case pgtype::Int4:
        return decodeInteger(text, false);
    case pgtype::Int8:
    case pgtype::Oid:
        return decodeInteger(text, true);
    case pgtype::Float4:
    case pgtype::Float8:
        return decodeFloat(text);
    case pgtype::Numeric:
        return decodeNumeric(typeModifier, text);
    case pgtype::Date:
        return decodeDate(text);
    case pgtype::Timestamp:
        return decodeTimestamp(text, false);
    case pgtype::TimestampTz:
        return decodeTimestamp(text, true);
    case pgtype::Int2Array:
    case pgtype::Int4Array:
    case pgtype::Int8Array:
        return decodeIntArray(text);
    default:
        return textVariant(text);
    }
}

} // namespace zelmo::db
