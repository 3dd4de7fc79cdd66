#pragma once

#include "importengine/readers/TextEncoding.h"

#include <QByteArrayView>
#include <QString>

namespace zelmo::readers
{

// The longest line a text source takes, in bytes: a statement's line is a few
// hundred (a repaired record of many lines a few thousand); a file that is one line of hundreds of megabytes
// would otherwise be decoded, cut and copied whole.
constexpr qsizetype MaxTextLineBytes = qsizetype(4) << 20;

// Why the bytes of one line (without its break) cannot be read in
// `encoding`: bytes that are not a character of the encoding, a NUL
// character (unless the source removes them), a line past MaxTextLineBytes.
// Empty when the line is sound.
QString lineBytesFault(QByteArrayView line, const TextEncoding &encoding, bool nullsRemoved);

// Checks every line of a whole text (a byte-order mark of the encoding
// included) and throws SourceReadError naming the first faulty line
// ("Ligne 12 : ...", counted from 1).
void checkTextBytes(QByteArrayView text, const TextEncoding &encoding, bool nullsRemoved);

// The line (0-based) of a text on which the character at `position` stands.
qint64 lineOfPosition(QStringView text, qsizetype position);

// The message for the line `number` (0-based) of a text that cannot be read.
QString textLineFault(qint64 number, const QString &reason);

// The decoded text of a code page holds U+FFFD where its bytes were not a
// character: throws SourceReadError naming the first such line.
void checkDecodedText(QStringView text, const TextEncoding &encoding);

} // namespace zelmo::readers
