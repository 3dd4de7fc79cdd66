#pragma once

#include <QString>

namespace zelmo
{

// A role name from the command line as SQL text, quoted so it can never end
// the name early. A plain name (letters, digits, '_', '$') is folded to
// lower case first, as the server folds an unquoted name, so "user=Compta"
// still reaches the role compta.
QString quotedRoleName(const QString &name);

} // namespace zelmo
