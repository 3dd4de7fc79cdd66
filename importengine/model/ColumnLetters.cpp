/*
 * Turns column texts into numbers and recognises relative ones by pattern; each pattern is built
 * once, on first use.
 */
#include "importengine/model/ColumnLetters.h"

#include "importengine/model/ValueParsing.h"

#include <QRegularExpression>

namespace zelmo::importengine
{

int ColumnLettersToIndex(const QString &text)
{
    // Matched after upper-casing, so "ab" and "AB" give the same column.
    static const QRegularExpression letters(QStringLiteral("^[A-Z]{1,2}$"));
    const QString upper = text.toUpper();
    if (!letters.match(upper).hasMatch())
        return StrToIntOrZero(upper);
    if (upper.size() == 1)
        return upper.at(0).unicode() - 'A' + 1;
    // "BC" gives 26 * 2 + 3 = 55.
    return 26 * (upper.at(0).unicode() - 'A' + 1) + (upper.at(1).unicode() - 'A' + 1);
}

bool IsRelativeToField(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]+\\+\\d+$"));
    return re.match(text).hasMatch();
}

} // namespace zelmo::importengine
