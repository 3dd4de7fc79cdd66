/*
 * Loads a text into memory and finds its lines. UTF-8 with nothing to remove or repair stays as
 * bytes behind m_index; any other file is decoded into m_text, cleaned and repaired as asked, then
 * indexed by indexLines(). m_utf8 tells the line readers which of the two is filled. m_bounds
 * holds offsets into m_text, so the text must be final before it is indexed.
 */
#include "importengine/readers/FileReadTextSource.h"

#include "importengine/readers/SourceFile.h"
#include "importengine/readers/TextBytesCheck.h"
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
        checkTextBytes(m_bytes, encoding, false);
        m_index.build(m_bytes.constData(), m_bytes.size());
        m_utf8 = true;
        return;
    }
    {
        // This block releases the raw bytes once they are decoded, before a repair builds another
        // copy of the text.
        const QByteArray bytes = readWholeFile(file, path);
        // Checked before decoding: a line of hundreds of megabytes is not decoded at all.
        checkTextBytes(bytes, encoding, removeNulls);
        m_text = decodeText(bytes, encoding);
    }
    if (encoding.kind == TextEncoding::Kind::CodePage)
        checkDecodedText(m_text, encoding);
    // Stripped before the repair, so that quotes and line breaks are looked for in the text that
    // is kept.
    if (removeNulls)
        m_text = StripNulls(m_text);
    if (repair == LineRepair::Csv) {
        qsizetype unclosed = -1;
        // Kept apart from m_text until the check, because `unclosed` is looked up as a position in
        // the unjoined text.
        QString joined = ReconcileCsvLines(m_text, &unclosed);
        if (unclosed >= 0)
            throw SourceReadError(
                textLineFault(
                    lineOfPosition(m_text, unclosed),
                    QStringLiteral("guillemet ouvert qui n'est jamais refermé : la suite du fichier "
                                   "serait prise dans une seule valeur"))
                    .toStdString());
        m_text = std::move(joined);
    } else if (repair == LineRepair::Fixed)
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
        // One comparison passes over every character above CR, which is nearly all of a usual
        // text.
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        // "a\r\nb\n" gives {0, 1} and {3, 1}; start then equals n, so no third line is added.
        m_bounds.push_back({start, i - start});
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        m_bounds.push_back({start, n - start});
}

} // namespace zelmo::readers
