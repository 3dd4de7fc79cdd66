/*
 * Treats a Null, empty or 0 ratio as one default share, paid as 100 but stored as Null; 50 is paid
 * and stored as 50.
 */
#include "entitylists/TitleShare.h"

namespace zelmo::entitylists
{

bool isDefaultTitleShare(const Variant &ratio)
{
    return ratio.isEmptyOrNull() || ratio.toDouble() == 0.0;
}

Variant paidTitleShare(const Variant &ratio)
{
    return isDefaultTitleShare(ratio) ? Variant(kDefaultTitleShare) : ratio;
}

Variant storedTitleShare(const Variant &ratio)
{
    return isDefaultTitleShare(ratio) ? Variant::null() : Variant(ratio.toDouble());
}

} // namespace zelmo::entitylists
