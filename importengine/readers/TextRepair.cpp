/*
 * Mends decoded text whose records are spread over several lines, and holds small helpers for
 * cutting and cleaning lines and values. The two Reconcile functions need the whole text and must
 * run before splitTextLines, which ends a line at each CR or LF, quoted or not. No state is kept
 * between calls.
 */
#include "importengine/readers/TextRepair.h"

namespace zelmo::readers
{

QString ReconcileCsvLines(const QString &text, qsizetype *unclosedQuote)
{
    QString out;
    out.reserve(text.size());
    bool inQuotes = false;
    qsizetype opened = -1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            if (!inQuotes) {
                inQuotes = true;
                opened = i;
            } else if (i + 1 < n && text[i + 1] == u'"') {
                // A doubled quote inside a value is text: this line and the shared append below
                // write both characters, and the skip keeps the second from closing the value.
                out += c;
                ++i;
            } else {
                inQuotes = false;
            }
            out += c;
            continue;
        }
        if (inQuotes && (c == u'\r' || c == u'\n')) {
            out += QChar(1);
            if (i + 1 < n) {
                const QChar next = text[i + 1];
                // Only a different break character belongs to the pair: CR LF gives one character
                // 1, while LF LF, an empty line inside the value, gives two.
                if ((next == u'\r' || next == u'\n') && next != c)
                    ++i;
            }
            continue;
        }
        out += c;
    }
    if (unclosedQuote)
        *unclosedQuote = inQuotes ? opened : -1;
    return out;
}

// The first pass finds the longest line, the second joins. With lines of 10, 4 and 5 characters,
// the break after the 4 becomes a blank and the count goes on to 4 + 1 + 5 = 10, so the next break
// is kept.
QString ReconcileFixedLines(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype longest = 0;
    qsizetype current = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            longest = std::max(longest, current);
            current = 0;
        } else {
            ++current;
        }
    }

    QString out;
    out.reserve(n);
    current = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            out += c;
            ++current;
            continue;
        }
        // The zero case keeps empty lines, and also lets the LF through after the CR of a kept CR
        // LF.
        if (current == 0 || current >= longest) {
            out += c;
            current = 0;
            continue;
        }
        out += u' ';
        ++current;
        // Without this skip the second character of a CR LF would add another blank.
        if (i + 1 < n && (text[i + 1] == u'\r' || text[i + 1] == u'\n'))
            ++i;
    }
    return out;
}

QString StripNulls(const QString &line)
{
    if (!line.contains(QChar(0)))
        return line;
    QString out = line;
    out.remove(QChar(0));
    return out;
}

QString UnquoteValue(const QString &text, bool unquote)
{
    // Needs two characters, since in a lone quote the first and last are the same one. Doubled
    // quotes inside the value stay doubled.
    if (unquote && text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return text.mid(1, text.size() - 2);
    return text;
}

QStringList splitTextLines(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // "a\nb" still has "b" to add here; "a\n" has nothing left.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace zelmo::readers
