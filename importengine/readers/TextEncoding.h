#pragma once

#include <QByteArray>
#include <QString>

namespace zelmo::readers
{

// How the bytes of a text source are decoded, as an import definition
// names it ("UTF8", "UNICODE", "ANSI", "ASCII", "CPnnnn").
struct TextEncoding {
    enum class Kind { Utf8, Utf16Le, Windows1252, Ascii, CodePage };
    Kind kind = Kind::Utf8;
    int codePage = 0; // for Kind::CodePage

    // "ANSI" is pinned to Windows-1252 so that a file reads the same on every
    // workstation; "UNICODE..." (case-sensitive) is UTF-16 little-endian;
    // anything unknown is UTF-8.
    static TextEncoding fromDefinition(const QString &name);
    // Whether "CPnnnn" names a code page this system can read.
    static bool codePageKnown(const QString &name);

    // Bytes per code unit of a line break: 2 for UTF-16, else 1.
    int unitSize() const { return kind == Kind::Utf16Le ? 2 : 1; }
};

// Decodes `bytes`; a byte-order mark that matches the encoding is dropped
// (a foreign one is kept as text, since the definition decides).
// Throws std::runtime_error when the code page is unknown to iconv.
QString decodeText(const QByteArray &bytes, const TextEncoding &encoding);

// A decoder kept open across many lines (one iconv handle for code pages).
class TextDecoder
{
public:
    explicit TextDecoder(const TextEncoding &encoding);
    ~TextDecoder();
    TextDecoder(const TextDecoder &) = delete;
    TextDecoder &operator=(const TextDecoder &) = delete;

    QString decode(const char *data, qsizetype size);

private:
    TextEncoding m_encoding;
    void *m_iconv = nullptr;
};

// Length of a leading byte-order mark matching the encoding, else 0.
int matchingBomLength(const char *data, qsizetype size, const TextEncoding &encoding);

} // namespace zelmo::readers
