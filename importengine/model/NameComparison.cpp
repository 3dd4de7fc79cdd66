/*
 * Compares and lowers names by ASCII letters alone, independent of locale: "Total" equals "TOTAL",
 * but "é" and "É" stay different.
 */
#include "importengine/model/NameComparison.h"

namespace zelmo::importengine
{

namespace
{

ushort foldAscii(ushort c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<ushort>(c - 'a' + 'A') : c;
}

} // namespace

bool sameNameAsciiFolded(const QString &a, const QString &b)
{
    // Equal sizes are also what keeps b.at(i) in range below.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAscii(a.at(i).unicode()) != foldAscii(b.at(i).unicode()))
            return false;
    }
    return true;
}

QString asciiLower(const QString &text)
{
    QString out = text;
    // Iterating by reference detaches the copy, so the caller's string keeps its letters.
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            c = QChar(static_cast<ushort>(u - 'A' + 'a'));
    }
    return out;
}

} // namespace zelmo::importengine
