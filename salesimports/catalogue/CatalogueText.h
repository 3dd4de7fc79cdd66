#pragma once

#include <QString>

namespace zelmo::salesimports
{

// A text of at least two characters enclosed in double quotes loses them and
// is then trimmed of spaces and control characters at both ends; any other
// text comes back unchanged (and untrimmed).
QString UnquoteField(const QString &text);

// An ISRC as codes store it: unquoted, upper-cased, every character other
// than 0-9 and A-Z removed.
QString CleanIsrc(const QString &text);

// One entry of a code list ("TYPE:code"), a comma or colon of the code
// escaped so that it stays inside the entry.
QString codeEntry(const QString &type, const QString &code);

// The text cut to `width` characters; `cut` (when given) tells whether it was.
QString cutToWidth(const QString &text, int width, bool *cut = nullptr);

// The code as it is. A code longer than its column would be cut into another
// code, which may name another release or title: throws std::runtime_error
// ("<what> trop long (<width> caractères au plus) : <code>") instead.
QString wholeCode(const QString &code, int width, const QString &what);

} // namespace zelmo::salesimports
