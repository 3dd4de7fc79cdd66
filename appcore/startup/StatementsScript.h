#pragma once

#include <QString>

namespace zelmo
{

// The file name of the first statements script from
// `config.statementsversion`: "decomptes-1.0.sql" when empty; the trimmed
// value when it is a bare file name; empty (refused) when it names a folder
// or leaves the program folder.
QString statementsScriptName(const QString &statementsVersion);

} // namespace zelmo
