#pragma once

#include "appcore/core/Variant.h"

namespace zelmo::entitylists
{

// A title's share of a contract (`titrecontrat.ratio`, in percent). A link
// without one (Null or 0) is paid in full: the castings and the calculation
// count it as 100 %, so the cards show and total it so.
constexpr double kDefaultTitleShare = 100.0;

bool isDefaultTitleShare(const Variant &ratio);
// What the link is paid: its ratio, or 100 for a default share.
Variant paidTitleShare(const Variant &ratio);
// What a new link stores for the ratio its dropped row carried: Null when it
// carried none (or 0), the same from whichever card the link is made.
Variant storedTitleShare(const Variant &ratio);

} // namespace zelmo::entitylists
