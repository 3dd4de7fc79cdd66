#pragma once

namespace zelmo
{

class QueryHelpers;

// Asks first (Yes/Cancel); then, of the track-listing rows that share a
// title and a release (left by release merges), keeps the one with the
// smallest key. Returns whether the statement ran and succeeded.
bool DedoublonneTitreSupport(QueryHelpers &helpers);

} // namespace zelmo
