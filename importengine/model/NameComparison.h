#pragma once

#include <QString>

namespace zelmo::importengine
{

// Zones, tables, sub-zones and the fields of a zone are matched with the
// ASCII letters folded; every other character must be the same.
bool sameNameAsciiFolded(const QString &a, const QString &b);

// The text with its ASCII letters put in lower case, other characters unchanged.
QString asciiLower(const QString &text);

} // namespace zelmo::importengine
