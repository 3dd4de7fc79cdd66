#pragma once

#include <QString>

namespace zelmo
{

// The language in force ("fr" or "en").
QString interfaceLanguage();
// The user's stored choice: at most the first two characters of the
// per-user value "language".
QString storedInterfaceLanguage();
// Makes `code` the language in force through the language controller (Qt's
// dialog texts, the registered texts, then the open windows); empty changes
// nothing.
void applyInterfaceLanguage(const QString &code);
// The language actions: apply and store as the per-user value "language".
void switchInterfaceLanguage(const QString &code);

} // namespace zelmo
