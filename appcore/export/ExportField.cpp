/*
 * Holds one export column with its current value and produces the value's text for delimited
 * output. Write picks an accessor by the type letter, and the accessors go through
 * convertedOrThrow, so a value that does not convert raises an error instead of turning into 0.
 * Workbook output calls the accessors directly.
 */
#include "appcore/export/ExportField.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/LenientNumbers.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace zelmo
{

TExportField::TExportField(QChar type, const QString &token, const QString &header)
    : FName(token.toLower()), FType(type), FHeader(header)
{
}

QString formatExportFloat(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    char buf[400];
    // The largest double has 309 digits before the point, so 400 bytes hold it with its sign, the
    // point and 8 decimals.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 8);
    if (res.ec != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    // 2.00000000 ends as "2"; 100.00000000 keeps the zeros of 100 because the point stops the
    // loop.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // -0.000000001 is rounded to -0.00000000 and stripped to "-0", which is shown as 0.
    if (text.isEmpty() || text == QLatin1String("-0") || text == QLatin1String("-"))
        return QStringLiteral("0");
    return text;
}

namespace
{

// The value through one of the Variant's conversions, or the conversion
// error naming `typeName`.
template <typename T>
T convertedOrThrow(const Variant &value, T (Variant::*convert)(bool *) const, const char *typeName)
{
    bool ok = true;
    const T converted = (value.*convert)(&ok);
    if (!ok)
        ThrowVariantConversionError(value, typeName);
    return converted;
}

} // namespace

bool TExportField::booleanValue() const
{
    return convertedOrThrow(FValue, &Variant::toBool, "Boolean");
}

double TExportField::dateTimeValue() const
{
    return convertedOrThrow(FValue, &Variant::toDateTime, "Date");
}

double TExportField::floatValue() const
{
    return convertedOrThrow(FValue, &Variant::toDouble, "Double");
}

int TExportField::integerValue() const
{
    return convertedOrThrow(FValue, &Variant::toInt, "Integer");
}

QString TExportField::Write() const
{
    // Comes before the switch, so an empty value gives an empty text whatever the type letter.
    if (FValue.isEmptyOrNull())
        return QString();
    switch (FType.unicode()) {
    case 'B':
        return booleanValue() ? QStringLiteral("True") : QStringLiteral("False");
    case 'D':
        return datetime::toDate(dateTimeValue()).toString(QStringLiteral("yyyy-MM-dd"));
    case 'F':
        return formatExportFloat(floatValue());
    case 'I':
        return QString::number(integerValue());
    case 'S':
        return FValue.toString();
    default:
        throw std::runtime_error("csvField.Write: unknown type " + QString(FType).toStdString());
    }
}

} // namespace zelmo
