#pragma once

namespace zelmo
{

class QueryHelpers;

// Moves every key sequence of the program's schema past its table's highest
// key, through the server function fixsequence(), table by table in name
// order. The first error stops the loop and is thrown.
void fixsequences(QueryHelpers &helpers);

} // namespace zelmo
