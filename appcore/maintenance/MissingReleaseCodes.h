#pragma once

namespace zelmo
{

class QueryHelpers;

// Gives every release whose UPC (`codeean`) is set but not yet one of its own
// "UPC" codes such a row of `codes`, then shows the toast "Ajout de codes
// EAN/UPC". Running it again adds nothing. Returns whether it succeeded.
bool AddMissingUpcCodes(QueryHelpers &helpers);

// The same for the release reference (`ref`) and "REF" codes; toast "Ajout
// de références".
bool AddMissingRefCodes(QueryHelpers &helpers);

} // namespace zelmo
