#pragma once

#include <QString>

namespace zelmo::importengine
{

// Spreadsheet column number from 1: "A" is 1, "AB" 28, "ZZ" 702. Any other
// text is read as an integer ("3" gives 3), 0 when it is not one ("AAA", "A1").
int ColumnLettersToIndex(const QString &text);

// "name+n": another field's column plus n, resolved by each header search.
bool IsRelativeToField(const QString &text);

} // namespace zelmo::importengine
