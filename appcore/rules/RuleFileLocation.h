#pragma once

#include <QString>

namespace zelmo
{

// Rule files are read only from the program folder: whatever folder
// `fileName` names is dropped, so a rule file (whose statements run with
// the user's rights) cannot be picked up from the working directory or
// elsewhere.
QString ruleFileInProgramFolder(const QString &fileName);

} // namespace zelmo
