#pragma once

#include "appcore/core/Variant.h"

namespace zelmo
{

// Total order used by sorting, min and max: Null and Empty first, then
// numbers (integers and amounts compared exactly, floats as floats), then
// dates, then Booleans, then text compared without case.
int compareVariants(const Variant &a, const Variant &b);

} // namespace zelmo
