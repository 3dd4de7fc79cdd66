#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::salesimports
{

// The list of imports, the provisions import, the references from UPC
// lists, the special rules and the referential-integrity check.
void registerImportsList(TDM &dm);

} // namespace zelmo::salesimports
