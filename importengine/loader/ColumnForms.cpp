/*
 * Turns the column texts of an import definition into a start column and a length, or into a
 * negative marker for a column that this code does not settle. Each public routine tests the
 * possible forms in a fixed order and the first that fits decides: "auto" comes before the signs,
 * and a plain number or column letters come last. Apart from a zone's `col`, which is returned,
 * results go out through references, so a form that writes nothing leaves the caller's value in
 * force. A refused text raises an exception at once.
 */
#include "importengine/loader/ColumnForms.h"

#include "importengine/model/ColumnLetters.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/ValueParsing.h"

#include <algorithm>
#include <limits>

namespace zelmo::importengine
{

namespace
{

// "a-b" gives a and b - a + 1; "a-" gives a and 0. Both ends are any integers
// a definition writes, so the length is worked out wide and kept in range.
void rangeForm(const QString &text, qsizetype dash, int &start, int &length)
{
    // Only the text before the dash is read as a number; column letters are not tried in a range.
    start = StrToIntOrZero(text.left(dash));
    const QString rest = text.mid(dash + 1);
    // "3-7" gives 3 and 7 - 3 + 1 = 5. A reversed range is not refused: "7-3" gives 7 and -3. In
    // plain int the subtraction could overflow for ends that lie far apart.
    const qint64 wide = rest.isEmpty() ? 0 : qint64(StrToIntOrZero(rest)) - start + 1;
    length = int(std::clamp<qint64>(wide, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// "a,b" gives a and b; "a," gives a and 0.
void lengthForm(const QString &text, qsizetype comma, int &start, int &length)
{
    start = StrToIntOrZero(text.left(comma));
    // The second number is a count, not an end column: "3,7" is seven columns from 3, where "3-7"
    // is five.
    length = StrToIntOrZero(text.mid(comma + 1));
}

bool isPositiveInteger(const QString &text, int *value)
{
    *value = StrToIntOrZero(text);
    // Zero and negative results count as no number, and the callers then read the text as column
    // letters. `*value` is overwritten even when this returns false.
    return *value >= 1;
}

EImporterException error(const QString &format, const QString &a)
{
    return EImporterException(format.arg(a));
}

EImporterException error(const QString &format, const QString &a, const QString &b)
{
    // Both texts go in with one call: with two chained calls, a "%2" inside the zone's name would
    // be taken for the second placeholder.
    return EImporterException(format.arg(a, b));
}

} // namespace

int ZoneColumnFromText(const QString &text, bool hasHeader, const QString &zone)
{
    // Must come before the last step, which would otherwise read "auto" as column letters.
    if (text == QLatin1String("auto")) {
        if (!hasHeader)
            throw error(QStringLiteral("\"ghregex\" obligatoire pour col=\"auto\", zone %1"), zone);
        return -1;
    }
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash == 0)
        throw error(QStringLiteral("\"col\" ne peut pas commencer par un tiret \"-\", zone %1"), zone);
    // A zone keeps just the first column of a range: "3-7" gives 3 and the end is dropped.
    if (dash > 0)
        return StrToIntOrZero(text.left(dash));
    if (text.startsWith(QLatin1Char('+')))
        throw error(QStringLiteral("Une zone ne peut pas avoir un \"col\" commençant par \"+\" (zone %1)"),
                    zone);
    int column = 0;
    if (isPositiveInteger(text, &column))
        return column;
    return ColumnLettersToIndex(text);
}

void ZoneIsActiveColumnFromText(const QString &text, const QString &zone, int &start, int &length)
{
    if (text == QLatin1String("auto"))
        throw error(QStringLiteral("IsActiveCol ne peut pas être \"auto\", zone %1"), zone);
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash == 0)
        throw error(QStringLiteral("\"isactivecol\" ne peut pas commencer par un tiret \"-\", zone %1"),
                    zone);
    // The dash is tested before the comma, so a text that holds both is read as a range.
    if (dash > 0) {
        rangeForm(text, dash, start, length);
        return;
    }
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma == 0)
        throw error(QStringLiteral("\"col\" ne peut pas commencer par une virgule, zone %1"), zone);
    if (comma > 0) {
        lengthForm(text, comma, start, length);
        return;
    }
    if (text.startsWith(QLatin1Char('+')))
        throw error(QStringLiteral("IsActiveCol ne peut pas commencer par un \"+\", zone %1"), zone);
    int column = 0;
    // `length` is not written here, so the caller must have set it beforehand.
    start = isPositiveInteger(text, &column) ? column : ColumnLettersToIndex(text);
}

void FieldColumnFromText(const QString &text, bool hasHeader, const QString &zone, const QString &field,
                         int &start, int &length)
{
    // Without a `col` the field keeps the start and length it came with.
    if (text.isEmpty())
        return;
    if (text == QLatin1String("auto")) {
        if (!hasHeader)
            throw error(QStringLiteral("\"ghregex\" obligatoire pour col=\"auto\", zone %1.%2"), zone, field);
        start = -1;
        return;
    }
    // Tested before the signs, because a dash or comma inside such a text would otherwise split it
    // as a range or a count.
    if (text.contains(QLatin1Char('|')) || text.contains(QLatin1Char('~'))) {
        start = -3;
        return;
    }
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash == 0) {
        // Relative to the zone's column: the header search resolves it.
        if (text.size() == 1)
            throw error(
                QStringLiteral("\"col\" commençant par \"-\" doit être suivi d'un nombre, champ %1.%2"), zone,
                field);
        return;
    }
    if (dash > 0) {
        rangeForm(text, dash, start, length);
        return;
    }
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma == 0)
        throw error(QStringLiteral("\"col\" ne peut pas commencer par une virgule, champ %1.%2"), zone,
                    field);
    if (comma > 0) {
        lengthForm(text, comma, start, length);
        return;
    }
    // Reached only when the text has no dash and no comma. "+2" therefore stays for the header
    // search, while "+2-5" has its dash at index 2 and was already taken as a range.
    if (text.startsWith(QLatin1Char('+'))) {
        if (text.size() == 1)
            throw error(
                QStringLiteral("\"col\" commençant par \"+\" doit être suivi d'un nombre, champ %1.%2"), zone,
                field);
        return;
    }
    // The marker -2 must be set before the last step, which would read the text as a number or as
    // letters.
    if (IsRelativeToField(text)) {
        start = -2;
        return;
    }
    int column = 0;
    start = isPositiveInteger(text, &column) ? column : ColumnLettersToIndex(text);
}

void FieldIsActiveColumnFromText(const QString &text, bool hasHeader, const QString &zone,
                                 const QString &field, int &start, int &length)
{
    // A field accepts "auto" here, provided there is a header pattern; a zone's `isactivecol`
    // refuses it.
    if (text == QLatin1String("auto")) {
        if (!hasHeader)
            throw error(
                QStringLiteral("\"ghregex\" obligatoire pour isactivecol=\"auto\", zone %1, champ %2"), zone,
                field);
        start = -1;
        return;
    }
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash == 0)
        throw error(QStringLiteral("\"isactivecol\" ne peut pas commencer par un tiret \"-\", champ %1.%2"),
                    zone, field);
    if (dash > 0) {
        rangeForm(text, dash, start, length);
        return;
    }
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma == 0)
        throw error(QStringLiteral("\"isactivecol\" ne peut pas commencer par une virgule, champ %1.%2"),
                    zone, field);
    if (comma > 0) {
        lengthForm(text, comma, start, length);
        return;
    }
    if (text.startsWith(QLatin1Char('+')))
        throw error(QStringLiteral("IsActiveCol ne peut pas commencer par un \"+\", champ %1.%2"), zone,
                    field);
    if (IsRelativeToField(text))
        return; // each reset of the field makes it -2 for the header search
    int column = 0;
    start = isPositiveInteger(text, &column) ? column : ColumnLettersToIndex(text);
}

} // namespace zelmo::importengine
