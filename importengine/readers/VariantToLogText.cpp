/*
 * Picks the text form of a value by its stored type; a type without a case of its own gives an
 * empty string. LogText calls it only when it has no text to borrow.
 */
#include "importengine/readers/VariantToLogText.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/NumberText.h"

namespace zelmo::importengine
{

QString VariantToLogText(const Variant &value)
{
    switch (value.type()) {
    case Variant::Type::Text:
        return value.toString();
    case Variant::Type::Integer:
    case Variant::Type::Int64:
        return numbertext::fromInteger(value.toInt64());
    case Variant::Type::Float:
    case Variant::Type::Currency:
        return numbertext::fromDouble(value.toDouble());
    case Variant::Type::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Variant::Type::Date:
    case Variant::Type::DateTime: {
        const double days = value.toDateTime();
        // Written as a negation so that NaN, which fails every comparison, is shown as a number
        // too instead of reaching the date conversion.
        if (!(days > -693594.0 && days < 2958466.0)) // beyond years 1 to 9999
            return numbertext::fromDouble(days);
        // The time of day of a DateTime is left out.
        return datetime::toDate(days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    default:
        return {};
    }
}

} // namespace zelmo::importengine
