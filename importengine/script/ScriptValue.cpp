#include "importengine/script/ScriptValue.h"

#include "appcore/core/NumberText.h"
#include "importengine/script/ScriptDateText.h"
#include "importengine/script/ScriptErrors.h"

#include <cmath>

namespace zelmo::script
{

// Meant to be called with the length a text is going to have, before it is built. A length equal
// to the maximum still passes.
void checkScriptTextLength(qint64 length)
{
    if (length > MaxScriptTextLength)
        throw ScriptError(QStringLiteral("String too long"));
}

QString scriptTypeName(ScriptType t)
{
    switch (t) {
    case ScriptType::Void:
        return QStringLiteral("Void");
    case ScriptType::Integer:
        return QStringLiteral("Integer");
    case ScriptType::Double:
        return QStringLiteral("Double");
    case ScriptType::String:
        return QStringLiteral("String");
    case ScriptType::Boolean:
        return QStringLiteral("Boolean");
    case ScriptType::Variant:
        return QStringLiteral("Variant");
    case ScriptType::DateTime:
        return QStringLiteral("TDateTime");
    case ScriptType::ArrayOfConst:
        return QStringLiteral("array of const");
    }
    return QString();
}

// TDateTime counts as numeric because its value is held as a double, in the same field as a Float.
bool isNumericType(ScriptType t)
{
    return t == ScriptType::Integer || t == ScriptType::Double || t == ScriptType::DateTime;
}

QString kindName(ScriptValue::Kind k)
{
    switch (k) {
    case ScriptValue::Kind::Empty:
        return QStringLiteral("Empty");
    case ScriptValue::Kind::Null:
        return QStringLiteral("Null");
    case ScriptValue::Kind::Boolean:
        return QStringLiteral("Boolean");
    case ScriptValue::Kind::Integer:
        return QStringLiteral("Integer");
    case ScriptValue::Kind::Float:
        // The Float kind goes by the name of its script type, so messages speak of Double in both
        // places.
        return QStringLiteral("Double");
    case ScriptValue::Kind::DateTime:
        return QStringLiteral("TDateTime");
    case ScriptValue::Kind::String:
        return QStringLiteral("String");
    }
    return QString();
}

namespace
{

// The message names the value's kind, not its content. Being noreturn, it lets the String cases of
// the conversions end here without falling through.
[[noreturn]] void cannotConvert(const ScriptValue &v, const QString &target)
{
    throw ScriptError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                          .arg(kindName(v.kind), target));
}

bool parseNumber(const QString &text, double *out)
{
    const std::optional<double> v = numbertext::toDouble(text);
    if (v)
        *out = *v;
    return v.has_value();
}

} // namespace

QString floatToText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Whole numbers below 1e15 are written without a fraction or exponent, so 3.0 gives 3; they
    // fit a qint64 exactly.
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 gives 0.3. From
    // 1e15 on, whole numbers come here too, and 1e15 itself becomes 1e+15.
    return QString::number(v, 'g', 15);
}

ScriptValue ScriptValue::defaultOf(ScriptType t)
{
    switch (t) {
    case ScriptType::Integer:
        return fromInt(0);
    case ScriptType::Double:
        return fromDouble(0);
    case ScriptType::DateTime:
        return fromDateTime(0);
    case ScriptType::String:
        return fromString(QString());
    case ScriptType::Boolean:
        return fromBool(false);
    // Void, Variant and array of const have no typed zero and get a default-constructed value.
    default:
        return ScriptValue();
    }
}

qint64 ScriptValue::toInt() const
{
    switch (kind) {
    case Kind::Empty:
    case Kind::Null:
        return 0;
    case Kind::Boolean:
        return b ? 1 : 0;
    case Kind::Integer:
        return i;
    case Kind::Float:
    case Kind::DateTime:
        // NaN, the infinities and anything near or past the Int64 limit must be refused first,
        // since llrint has no defined result for them.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            cannotConvert(*this, QStringLiteral("Integer"));
        // Variants round half to even when they become integers.
        return std::llrint(d);
    case Kind::String: {
        bool ok = false;
        // Plain integers are read first because a double cannot hold every Int64: 9007199254740993
        // would lose its last digit. Other numeric text goes through a double and is rounded half
        // to even, so '2.5' gives 2.
        const qint64 r = s.trimmed().toLongLong(&ok);
        if (ok)
            return r;
        double dd = 0;
        // A NaN fails this comparison and so ends in the error too.
        if (parseNumber(s, &dd) && std::fabs(dd) < 9.2e18)
            return std::llrint(dd);
        cannotConvert(*this, QStringLiteral("Integer"));
    }
    }
    return 0;
}

double ScriptValue::toDouble() const
{
    switch (kind) {
    case Kind::Empty:
    case Kind::Null:
        return 0;
    case Kind::Boolean:
        return b ? 1 : 0;
    case Kind::Integer:
        // Above 2^53 the double may only be the nearest value to the integer.
        return static_cast<double>(i);
    case Kind::Float:
    case Kind::DateTime:
        return d;
    case Kind::String: {
        double dd = 0;
        if (parseNumber(s, &dd))
            return dd;
        cannotConvert(*this, QStringLiteral("Double"));
    }
    }
    return 0;
}

bool ScriptValue::toBool() const
{
    switch (kind) {
    case Kind::Empty:
    case Kind::Null:
        return false;
    case Kind::Boolean:
        return b;
    case Kind::Integer:
        return i != 0;
    case Kind::Float:
    case Kind::DateTime:
        return d != 0;
    case Kind::String: {
        // Accepts the words that toString writes for a Boolean, in any case and with blanks around
        // them. Other text must be a number, where anything but zero is true: '2.5' is true, 'yes'
        // throws.
        const QString t = s.trimmed().toLower();
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
        double dd = 0;
        if (parseNumber(s, &dd))
            return dd != 0;
        cannotConvert(*this, QStringLiteral("Boolean"));
    }
    }
    return false;
}

QString ScriptValue::toString() const
{
    switch (kind) {
    case Kind::Empty:
    case Kind::Null:
        return QString();
    case Kind::Boolean:
        return b ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Integer:
        return QString::number(i);
    case Kind::Float:
        return floatToText(d);
    case Kind::DateTime:
        return dateTimeToText(d);
    case Kind::String:
        return s;
    }
    return QString();
}

bool ScriptValue::hasType(ScriptType t) const
{
    switch (t) {
    case ScriptType::Integer:
        return kind == Kind::Integer;
    case ScriptType::Double:
        return kind == Kind::Float;
    case ScriptType::DateTime:
        return kind == Kind::DateTime;
    case ScriptType::String:
        return kind == Kind::String;
    case ScriptType::Boolean:
        return kind == Kind::Boolean;
    // A Variant target takes a value of any kind, so callers such as AssignStmt leave it
    // unconverted. The typed cases are strict: an Integer value does not have type Double.
    default:
        return true;
    }
}

// A value already of the wanted kind is copied as it is, which spares the detour through text or
// number. Between Double and TDateTime only the kind changes, not the number. Types without a kind
// of their own return the value unchanged.
ScriptValue ScriptValue::convertedTo(ScriptType t) const
{
    switch (t) {
    case ScriptType::Integer:
        return kind == Kind::Integer ? *this : fromInt(toInt());
    case ScriptType::Double:
        return kind == Kind::Float ? *this : fromDouble(toDouble());
    case ScriptType::DateTime:
        return kind == Kind::DateTime ? *this : fromDateTime(toDouble());
    case ScriptType::String:
        return kind == Kind::String ? *this : fromString(toString());
    case ScriptType::Boolean:
        return kind == Kind::Boolean ? *this : fromBool(toBool());
    default:
        return *this;
    }
}

Variant ScriptValue::toVariant() const
{
    switch (kind) {
    case Kind::Empty:
        return Variant();
    case Kind::Null:
        return Variant::null();
    case Kind::Boolean:
        return Variant(b);
    case Kind::Integer:
        // Values that fit an int are handed over as one, and wider ones, from 2147483648 up, as 64
        // bits. fromVariant reads both back as the one Integer kind.
        if (i >= INT_MIN && i <= INT_MAX)
            return Variant(static_cast<int>(i));
        return Variant(i);
    case Kind::Float:
        return Variant(d);
    case Kind::DateTime:
        return Variant::fromDateTime(d);
    case Kind::String:
        return Variant(s);
    }
    return Variant();
}

// Scripts have fewer kinds than Variant, so some types do not survive a round trip: Currency
// becomes a Float, Date becomes a DateTime, and an IntArray arrives as its text.
ScriptValue ScriptValue::fromVariant(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Empty:
        return ScriptValue();
    case Variant::Type::Null:
        return null();
    case Variant::Type::Boolean:
        return fromBool(v.toBool());
    case Variant::Type::Integer:
    case Variant::Type::Int64:
        return fromInt(v.toInt64());
    case Variant::Type::Float:
    case Variant::Type::Currency:
        return fromDouble(v.toDouble());
    case Variant::Type::Date:
    case Variant::Type::DateTime:
        return fromDateTime(v.toDouble());
    case Variant::Type::Text:
        return fromString(v.toString());
    case Variant::Type::IntArray:
        return fromString(v.toString());
    }
    return ScriptValue();
}

} // namespace zelmo::script
