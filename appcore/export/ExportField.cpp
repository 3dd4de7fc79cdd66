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
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 8);
    if (res.ec != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text.isEmpty() || text == QLatin1String("-0") || text == QLatin1String("-"))
        return QStringLiteral("0");
    return text;
}

bool TExportField::booleanValue() const
{
    bool ok = true;
    const bool b = FValue.toBool(&ok);
    if (!ok)
        ThrowVariantConversionError(FValue, "Boolean");
    return b;
}

double TExportField::dateTimeValue() const
{
    bool ok = true;
    const double days = FValue.toDateTime(&ok);
    if (!ok)
        ThrowVariantConversionError(FValue, "Date");
    return days;
}

double TExportField::floatValue() const
{
    bool ok = true;
    const double d = FValue.toDouble(&ok);
    if (!ok)
        ThrowVariantConversionError(FValue, "Double");
    return d;
}

int TExportField::integerValue() const
{
    bool ok = true;
    const int i = FValue.toInt(&ok);
    if (!ok)
        ThrowVariantConversionError(FValue, "Integer");
    return i;
}

QString TExportField::Write() const
{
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
