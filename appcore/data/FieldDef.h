#pragma once

#include "appcore/core/Variant.h"

#include <QString>

namespace zelmo
{

// One column of a row source: its result name, its value kind, how it is
// shown and whether it may be changed.
struct FieldDef {
    QString name;
    Variant::Type type = Variant::Type::Text;
    QString displayFormat{}; // a DisplayFormat mask, empty for the plain text
    bool readOnly = false;
    bool required = false;

    bool isNumeric() const
    {
        return type == Variant::Type::Integer || type == Variant::Type::Int64 ||
               type == Variant::Type::Float || type == Variant::Type::Currency;
    }
};

} // namespace zelmo
