#pragma once

namespace zelmo
{

class TDM;

// True when the server's catalogue shows one of the program's tables in the
// program's schema. Read from pg_class, which every role may read, so a role
// without rights on the tables still sees them. Throws db::DbError.
bool programTablesExist(TDM &dm);

// When none of the program's tables exists in its schema, offers to load the blank database from
// "zelmodemo.zip" and restores it on Yes, statement by statement: a failing statement is shown and skipped.
// Throws std::runtime_error when the archive cannot be read.
void offerBlankDatabase(TDM &dm);

} // namespace zelmo
