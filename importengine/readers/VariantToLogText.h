#pragma once

#include "appcore/core/Variant.h"

#include <QString>

namespace zelmo::importengine
{

// The text of a value for logs, checks and save tests: texts unchanged,
// integers in decimal, numbers in the user's number format, Booleans as
// "true"/"false", dates as "yyyy-mm-dd"; Null and empty give "".
QString VariantToLogText(const Variant &value);

} // namespace zelmo::importengine
