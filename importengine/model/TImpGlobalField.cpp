/*
 * Moves values between Variants and the host variable of a global field. The alternative held in
 * fValue selects the conversion by std::visit, and ftype matters there only to tell a date from a
 * plain number, as both use double. InitValue goes through SetValue, so initial values follow the
 * same conversions.
 */
#include "importengine/model/TImpGlobalField.h"

namespace zelmo::importengine
{

namespace
{

// The value a global field starts from: a variant holds it as it is, a typed
// variable takes its conversion (empty text, zero, false).
Variant initialValue(impFieldType type)
{
    switch (type) {
    case iftString:
        return Variant(QString());
    case iftInteger:
    case iftDate:
        return Variant(0);
    case iftFloat:
        return Variant(Money());
    case iftBoolean:
        return Variant(false);
    case iftNull:
        break;
    }
    // Reached for iftNull and for any value outside the listed types.
    return Variant::null();
}

} // namespace

void TImpGlobalField::InitValue()
{
    SetValue(initialValue(ftype));
}

Variant TImpGlobalField::GetValue() const
{
    struct Read {
        impFieldType type;
        Variant operator()(std::monostate) const { return Variant::null(); }
        Variant operator()(const Variant *v) const { return *v; }
        Variant operator()(const QString *v) const { return Variant(*v); }
        Variant operator()(const int *v) const { return Variant(*v); }
        Variant operator()(const bool *v) const { return Variant(*v); }
        Variant operator()(const double *v) const
        {
            // The same double 2.0 is returned as a date-time for iftDate and as the number 2
            // otherwise.
            return type == iftDate ? Variant::fromDateTime(*v) : Variant(*v);
        }
    };
    return std::visit(Read{ftype}, fValue);
}

void TImpGlobalField::SetValue(const Variant &value)
{
    struct Write {
        impFieldType type;
        const Variant &value;
        // Without a host variable the write is silently dropped.
        void operator()(std::monostate) const {}
        // A Variant variable takes the value unconverted, whatever ftype says. Held pointers are
        // dereferenced unchecked here and in GetValue, so they must not be null.
        void operator()(Variant *v) const { *v = value; }
        void operator()(QString *v) const { *v = value.toString(); }
        void operator()(int *v) const { *v = value.toInt(); }
        void operator()(bool *v) const { *v = value.toBool(); }
        void operator()(double *v) const { *v = type == iftDate ? value.toDateTime() : value.toDouble(); }
    };
    std::visit(Write{ftype, value}, fValue);
}

} // namespace zelmo::importengine
