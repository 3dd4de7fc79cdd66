#pragma once

#include <QList>
#include <QString>

namespace zelmo
{

// One entry of a code list: a code type ("ISRC", "UPC", "REF", ...) and the code.
struct CodeEntry {
    QString type;
    QString code;
};

// Most entries read from one code list.
constexpr int kMaxCodeListEntries = 50;

// Splits a code list "TYPE:code,TYPE:code,..." into its entries. A backslash
// before a comma or a colon makes that character part of the type or the
// code. Reading stops at the first empty entry and after 50 entries; an
// empty list is the one entry "T+A" with an empty code (the entity is known
// by its title and artist).
QList<CodeEntry> parseCodeList(const QString &codes);

} // namespace zelmo
