#include "importengine/readers/VariantToLogText.h"

#include "appcore/core/DateTimeValue.h"

#include <QLocale>

namespace zelmo::importengine
{

QString VariantToLogText(const Variant &value)
{
    switch (value.type()) {
    case Variant::Type::Text:
        return value.toString();
    case Variant::Type::Integer:
    case Variant::Type::Int64:
        return QString::number(value.toInt64());
    case Variant::Type::Float:
    case Variant::Type::Currency:
        return QLocale().toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case Variant::Type::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Variant::Type::Date:
    case Variant::Type::DateTime: {
        const double days = value.toDateTime();
        if (!(days > -693594.0 && days < 2958466.0)) // beyond years 1 to 9999
            return QString::number(days, 'g', QLocale::FloatingPointShortest);
        return datetime::toDate(days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    default:
        return {};
    }
}

} // namespace zelmo::importengine
