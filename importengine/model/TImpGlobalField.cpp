#include "importengine/model/TImpGlobalField.h"

namespace zelmo::importengine
{

void TImpGlobalField::InitValue()
{
    if (!fValuePtr)
        return;
    if (IsVariant) {
        Variant &v = *static_cast<Variant *>(fValuePtr);
        switch (ftype) {
        case iftString:
            v = Variant(QString());
            break;
        case iftInteger:
            v = Variant(0);
            break;
        case iftFloat:
            v = Variant(Money());
            break;
        case iftBoolean:
            v = Variant(false);
            break;
        case iftDate:
            v = Variant(0);
            break;
        case iftNull:
            v = Variant::null();
            break;
        }
        return;
    }
    switch (ftype) {
    case iftString:
        *static_cast<QString *>(fValuePtr) = QString();
        break;
    case iftInteger:
        *static_cast<int *>(fValuePtr) = 0;
        break;
    case iftFloat:
        *static_cast<double *>(fValuePtr) = 0.0;
        break;
    case iftBoolean:
        *static_cast<bool *>(fValuePtr) = false;
        break;
    case iftDate:
        *static_cast<double *>(fValuePtr) = 0.0;
        break;
    case iftNull:
        break; // no typed variable of that kind exists
    }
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
