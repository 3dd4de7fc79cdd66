/*
 * Splits delimited lines into fields, or just counts their columns. cut() records each field as a
 * span: of the caller's line when it holds no quote, of the shared buffer when its quotes had to
 * be worked out. Each cut() restarts the count and reuses the buffer, so field views hold only
 * until the next call and while the caller's line exists. countDelimitedColumns() keeps no state
 * and has its own quote rule.
 */
#include "importengine/readers/CsvFieldCutter.h"

#include <cstring>

namespace zelmo::readers
{

void CsvFieldCutter::cut(QStringView line, QChar separator, QChar quote)
{
    m_count = 0;
    m_unclosed = -1;
    m_line = line;
    const qsizetype n = line.size();
    // n units are enough, since every unit written uses up at least one unit read. Resized before
    // `out` is taken, because growing may move the characters.
    if (m_buffer.size() < n)
        m_buffer.resize(n);
    char16_t *out = reinterpret_cast<char16_t *>(m_buffer.data());
    const char16_t *in = line.utf16();
    const char16_t sep = separator.unicode();
    const char16_t q = quote.unicode();
    // Without a quote character nothing opens a quoted value.
    const bool quoting = q != 0;

    qsizetype w = 0;
    qsizetype i = 0;
    for (;;) {
        // A field without any quote is the piece of the line up to the separator.
        qsizetype j = i;
        if (!(quoting && j < n && in[j] == q)) {
            while (j < n && in[j] != sep && (!quoting || in[j] != q))
                ++j;
            if (j == n || in[j] == sep) {
                add(i, j - i, false);
                if (j == n)
                    return;
                i = j + 1;
                continue;
            }
        }
        // The field holds a quote: it is rebuilt in the buffer.
        const qsizetype fieldStart = w;
        // The text before a later quote is copied first, so w is past fieldStart and that quote
        // stays literal: a"b keeps its quote.
        std::memcpy(out + w, in + i, static_cast<size_t>(j - i) * sizeof(char16_t));
        w += j - i;
        bool inQuotes = false;
        bool ended = false;
        // `"b,""c"` becomes `b,"c`: the first quote opens, the comma is copied as text, the pair
        // gives one quote and the last one, at the end of the line, closes.
        for (i = j; i < n; ++i) {
            const char16_t c = in[i];
            if (c == q) {
                if (!inQuotes) {
                    if (w == fieldStart) {
                        inQuotes = true; // a quote at the start of the field opens a quoted value
                        continue;
                    }
                    out[w++] = c;
                    if (i + 1 < n && in[i + 1] == q)
                        ++i;
                    continue;
                }
                if (i + 1 == n || in[i + 1] == sep) {
                    inQuotes = false; // the closing quote
                    continue;
                }
                out[w++] = c;
                if (in[i + 1] == q)
                    ++i; // a doubled quote gives one
                continue;
            }
            if (c == sep && !inQuotes) {
                ended = true;
                break;
            }
            qsizetype k = i + 1;
            if (inQuotes)
                while (k < n && in[k] != q)
                    ++k;
            else
                while (k < n && in[k] != q && in[k] != sep)
                    ++k;
            std::memcpy(out + w, in + i, static_cast<size_t>(k - i) * sizeof(char16_t));
            w += k - i;
            // The loop's own ++i then lands on k, the character that ended the run.
            i = k - 1;
        }
        // m_count is still this field's index, as add() comes after.
        if (inQuotes)
            m_unclosed = m_count;
        add(fieldStart, w - fieldStart, true);
        if (!ended)
            return;
        // Steps past the separator; in `"a",` this reaches n and the next pass adds an empty last
        // field.
        ++i;
    }
}

int countDelimitedColumns(QStringView line, QChar delimiter)
{
    const qsizetype n = line.size();
    const char16_t d = delimiter.unicode();
    const char16_t *s = line.utf16();
    int count = 1;
    bool inQuotes = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // A quote opens a value anywhere in a field here, so `a"b,c` counts one column where cut()
        // gives two fields.
        if (c == u'"') {
            if (!inQuotes) {
                inQuotes = true;
            } else if (i + 1 == n || s[i + 1] == d) {
                inQuotes = false;
            } else if (s[i + 1] == u'"' && i + 2 < n && s[i + 2] != d) {
                ++i; // a doubled quote inside the value
            }
        } else if (c == d && !inQuotes) {
            ++count;
        }
    }
    return count;
}

} // namespace zelmo::readers
