#pragma once

namespace zelmo
{

class QueryHelpers;

// Rebuilds the computed rows of `castings` (nbtitres above 0): one row per
// release and contract covering at least one of its titles, with the
// prorata sum(ratio)/number of titles over 100 (an empty or 0 ratio counting
// 100) and the number of covered track rows. Rows entered by hand (nbtitres 0 or NULL) stay. Runs in the
// caller's transaction when there is one, with the audit off (back on also
// after an error); errors are thrown. `idsup` is unused: the whole table is
// rebuilt.
void RecalculCastings(QueryHelpers &helpers, int idsup = 0);

} // namespace zelmo
