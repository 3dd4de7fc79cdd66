#include "importengine/readers/CsvFieldCutter.h"

#include <cstring>

namespace zelmo::readers
{

void CsvFieldCutter::cut(QStringView line, QChar separator, QChar quote)
{
    m_fields.clear();
    const qsizetype n = line.size();
    if (m_buffer.size() < n)
        m_buffer.resize(n);
    char16_t *out = reinterpret_cast<char16_t *>(m_buffer.data());
    const char16_t *in = line.utf16();
    const char16_t sep = separator.unicode();
    const char16_t q = quote.unicode();
    // Without a quote character nothing opens a quoted value.
    const bool quoting = q != 0;

    qsizetype w = 0;
    qsizetype fieldStart = 0;
    bool inQuotes = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c != q && (inQuotes || c != sep)) {
            // A run of ordinary characters is copied in one go.
            qsizetype j = i + 1;
            if (inQuotes)
                while (j < n && in[j] != q)
                    ++j;
            else
                while (j < n && in[j] != q && in[j] != sep)
                    ++j;
            std::memcpy(out + w, in + i, static_cast<size_t>(j - i) * sizeof(char16_t));
            w += j - i;
            i = j - 1;
            continue;
        }
        if (quoting && c == q) {
            if (!inQuotes) {
                if (w == fieldStart) {
                    inQuotes = true;
                    continue;
                }
                out[w++] = c;
                if (i + 1 < n && in[i + 1] == q)
                    ++i;
                continue;
            }
            if (i + 1 == n || in[i + 1] == sep) {
                inQuotes = false;
                continue;
            }
            out[w++] = c;
            if (in[i + 1] == q)
                ++i;
            continue;
        }
        if (c == sep && !inQuotes) {
            m_fields.push_back({fieldStart, w - fieldStart});
            fieldStart = w;
            continue;
        }
        out[w++] = c;
    }
    m_fields.push_back({fieldStart, w - fieldStart});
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
