#include "importengine/readers/FileReadTextSource.h"

#include "importengine/readers/SourceFile.h"
#include "importengine/readers/TextRepair.h"
#include "importengine/readers/WholeFileRead.h"

#include <QFile>

namespace zelmo::readers
{

FileReadTextSource::FileReadTextSource(const QString &path, const TextEncoding &encoding, bool removeNulls,
                                       LineRepair repair)
{
    QFile file(path);
    openForReading(file);
    if (encoding.kind == TextEncoding::Kind::Utf8 && !removeNulls && repair == LineRepair::None) {
        m_bytes = readWholeFile(file, path);
        m_index.build(m_bytes.constData(), m_bytes.size());
        m_utf8 = true;
        return;
    }
    {
        const QByteArray bytes = readWholeFile(file, path);
        m_text = decodeText(bytes, encoding);
    }
    if (removeNulls)
        m_text = StripNulls(m_text);
    if (repair == LineRepair::Csv)
        m_text = ReconcileCsvLines(m_text);
    else if (repair == LineRepair::Fixed)
        m_text = ReconcileFixedLines(m_text);
    indexLines();
}

FileReadTextSource::FileReadTextSource(const QString &text) : m_text(text)
{
    indexLines();
}

// The same lines as splitTextLines: CR, LF and CR LF end a line, a break at
// the very end adds no empty line.
void FileReadTextSource::indexLines()
{
    const auto *s = reinterpret_cast<const char16_t *>(m_text.utf16());
    const qsizetype n = m_text.size();
    m_bounds.reserve(static_cast<size_t>(n / 64 + 1));
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        m_bounds.push_back({start, i - start});
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        m_bounds.push_back({start, n - start});
}

} // namespace zelmo::readers
