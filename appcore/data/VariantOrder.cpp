/*
 * Orders values of mixed types by ranking the types first and comparing values within a rank.
 */
#include "appcore/data/VariantOrder.h"

namespace zelmo
{

namespace
{

// Nulls come first, then numbers, dates, booleans and the rest, such as text. Types put in one
// rank need a common type that compareVariants() can compare them in.
int rank(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return 0;
    case Variant::Type::Integer:
    case Variant::Type::Int64:
    case Variant::Type::Currency:
    case Variant::Type::Float:
        return 1;
    case Variant::Type::Date:
    case Variant::Type::DateTime:
        return 2;
    case Variant::Type::Boolean:
        return 3;
    default:
        return 4;
    }
}

template <typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int compareVariants(const Variant &a, const Variant &b)
{
    const int ra = rank(a);
    const int rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        return 0;
    case 1:
        // A float on either side makes both compare as double, so Integer 2 against Float 2.5
        // gives -1; failing that, an amount makes both compare as Money.
        if (a.type() == Variant::Type::Float || b.type() == Variant::Type::Float)
            return threeWay(a.toDouble(), b.toDouble());
        if (a.type() == Variant::Type::Currency || b.type() == Variant::Type::Currency)
            return threeWay(a.toMoney(), b.toMoney());
        return threeWay(a.toInt64(), b.toInt64());
    case 2:
        return threeWay(a.toDateTime(), b.toDateTime());
    case 3:
        return threeWay(a.toBool(), b.toBool());
    default: {
        // Texts that differ just in case compare equal, so std::sort may leave them in either
        // order.
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

} // namespace zelmo
