/*
 * Tells whether a spreadsheet number format shows a percentage, a date or time, or a number padded
 * with zeros. Built-in formats are judged by their id, custom ones by scanning the format code for
 * telling characters outside its literal text.
 */
#include "importengine/readers/NumberFormat.h"

#include <algorithm>

namespace zelmo::readers
{

NumberFormatKind builtinNumberFormatKind(int id)
{
    NumberFormatKind k;
    k.percent = id == 9 || id == 10;
    k.date =
        (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
    return k;
}

NumberFormatKind numberFormatCodeKind(const QString &code)
{
    NumberFormatKind k;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            // In `0" days"` the d, y and s are literal text, so no date is seen.
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as it is (or is padding)
            continue;
        }
        if (c == u'[') {
            // [h], [mm] and [ss] are elapsed times; other tags ([Red], [$-40C]) are no format.
            const qsizetype close = code.indexOf(u']', i);
            // An unclosed tag ends the scan, but what was found before it still counts.
            if (close < 0)
                break;
            const QString tag = code.mid(i + 1, close - i - 1).toLower();
            if (!tag.isEmpty() && (tag[0] == u'h' || tag[0] == u'm' || tag[0] == u's'))
                k.date = true;
            i = close;
            continue;
        }
        if (c == u'%')
            k.percent = true;
        const char16_t l = c.toLower().unicode();
        if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's')
            k.date = true;
    }
    // A percent sign found by the scan overrides any date letters.
    if (k.percent)
        k.date = false;
    // Only the part before the first semicolon sets the padding: "000;-0" gives 3 if
    // MaxPaddedDigits allows it, while a single "0" is no padding.
    const QStringView first =
        QStringView(code).left(code.indexOf(u';') < 0 ? code.size() : code.indexOf(u';'));
    if (first.size() >= 2 && first.size() <= MaxPaddedDigits &&
        std::all_of(first.begin(), first.end(), [](QChar c) { return c == u'0'; }))
        k.paddedDigits = static_cast<int>(first.size());
    return k;
}

} // namespace zelmo::readers
