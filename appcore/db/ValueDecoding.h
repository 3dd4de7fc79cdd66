#pragma once

#include "appcore/core/Variant.h"

#include <string_view>

namespace zelmo::db
{

// The Variant kind a column of server type `typeOid` reads as, and the
// conversion of one non-NULL text value (see ResultSet for the mapping).
// `typeModifier` is the column's atttypmod (-1 when not declared).
Variant::Type variantTypeFor(unsigned int typeOid, int typeModifier);
Variant decodeValue(unsigned int typeOid, int typeModifier, std::string_view text);

} // namespace zelmo::db
