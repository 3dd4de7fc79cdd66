#pragma once

namespace zelmo
{

class TDM;

// When neither `castings` nor `baseprix` exists in the program's schema,
// offers to load the blank database from "zelmodemo.zip" and restores it on
// Yes, statement by statement: a failing statement is shown and skipped.
// Throws std::runtime_error when the archive cannot be read.
void offerBlankDatabase(TDM &dm);

} // namespace zelmo
