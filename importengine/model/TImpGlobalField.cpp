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
    return Variant::null();
}

} // namespace

void TImpGlobalField::InitValue()
{
    SetValue(initialValue(ftype));
}

Variant TImpGlobalField::GetValue() const
{
    if (!fValuePtr)
        return Variant::null();
    if (IsVariant)
        return *static_cast<const Variant *>(fValuePtr);
    switch (ftype) {
    case iftString:
        return Variant(*static_cast<const QString *>(fValuePtr));
    case iftInteger:
        return Variant(*static_cast<const int *>(fValuePtr));
    case iftFloat:
        return Variant(*static_cast<const double *>(fValuePtr));
    case iftBoolean:
        return Variant(*static_cast<const bool *>(fValuePtr));
    case iftDate:
        return Variant::fromDateTime(*static_cast<const double *>(fValuePtr));
    case iftNull:
        break;
    }
    return Variant::null();
}

void TImpGlobalField::SetValue(const Variant &value)
{
    if (!fValuePtr)
        return;
    if (IsVariant) {
        *static_cast<Variant *>(fValuePtr) = value;
        return;
    }
    switch (ftype) {
    case iftString:
        *static_cast<QString *>(fValuePtr) = value.toString();
        break;
    case iftInteger:
        *static_cast<int *>(fValuePtr) = value.toInt();
        break;
    case iftFloat:
        *static_cast<double *>(fValuePtr) = value.toDouble();
        break;
    case iftBoolean:
        *static_cast<bool *>(fValuePtr) = value.toBool();
        break;
    case iftDate:
        *static_cast<double *>(fValuePtr) = value.toDateTime();
        break;
    case iftNull:
        break;
    }
}

} // namespace zelmo::importengine
