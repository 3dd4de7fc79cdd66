#pragma once

#include <QString>

namespace zelmo
{

// Per-user values: QSettings organisation "Qel", application "Zelmo",
// group "userconfig". Names may hold a backslash ("FListeTitres\ActiveTemplate").
// Reading a missing value gives "" and creates nothing; writing errors are
// ignored. "MantisToken" is a secret: it is written encrypted with a key kept
// in a file only the user can read, and a value found in the clear is read
// unchanged.
QString readUserConfig(const QString &name);
void writeUserConfig(const QString &name, const QString &value);

} // namespace zelmo
