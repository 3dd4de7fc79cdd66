#pragma once

#include <QString>

#include <optional>

namespace zelmo
{

// The current text of a registered key ("@FicheContrat.Ask_DeleteThisChannel",
// case ignored). Code reads it at the moment it shows it, so a language
// change reaches every later message. An unregistered key gives the key
// itself, so a typo shows instead of an empty text.
QString resourceString(const QString &key);
// The same, "@" + unit + "." + name.
QString resourceString(const QString &unit, const QString &name);
// Nothing for a key that is not registered (list captions then try the
// shared "@GlobalResourceStrings." keys).
std::optional<QString> findResourceString(const QString &key);

// Re-translates every registered text into the current language of the
// LanguageManager: a text the language data has takes it, every other one
// its built-in French text. Going back to French therefore always restores
// the French texts, whatever the previous language left.
void UpdateResourceStrings();

} // namespace zelmo
