#pragma once

#include <QString>

#include <functional>

namespace zelmo
{

// Translates the interface texts again for a language code ("fr", "en"):
// the interface translation installs it (its UpdateResourceStrings and the
// re-translation of the open windows). Until then a switch only stores the
// choice, which takes effect once the translation is there.
using LanguageChangeHandler = std::function<void(const QString &code)>;
void setLanguageChangeHandler(LanguageChangeHandler handler);

// The language in force ("fr" until one is applied).
QString interfaceLanguage();
// The user's stored choice: at most the first two characters of the
// per-user value "language".
QString storedInterfaceLanguage();
// Makes `code` the language in force (empty changes nothing).
void applyInterfaceLanguage(const QString &code);
// The language actions: apply and store as the per-user value "language".
void switchInterfaceLanguage(const QString &code);

} // namespace zelmo
