#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zelmo
{

// Windows-1252 ("ANSI") text, for every reader and writer of ANSI files (Qt
// has no such codec without ICU).
//
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page leaves undefined,
// read as the control characters of the same value and are written back as
// those bytes, so any byte sequence survives a read and a write unchanged.
//
// A character the code page cannot hold is not replaced by '?': `encode`
// writes it as its UTF-8 bytes, and `decode` recognises such a well-formed
// UTF-8 sequence of a character from U+0100 on that the code page lacks and
// reads it back as that character. Text therefore survives a write and a
// read unchanged. The cost is that a genuine ANSI pair such as "Ä…" (C4 85),
// which no one types, would read as the one character U+0105; `decodeStrict`
// reads every byte as its own character for callers that must not guess.
namespace Cp1252Codec
{

QString decode(QByteArrayView bytes);
QString decodeStrict(QByteArrayView bytes);
QByteArray encode(QStringView text);

// True when every character of the text has its own byte in the code page.
bool canEncode(QStringView text);
// The byte of one character, or -1 when the code page lacks it.
int byteOf(char32_t codePoint);

} // namespace Cp1252Codec
} // namespace zelmo
