/*
 * Tests the raw bytes of a text one line at a time, so that a wrong encoding is refused with the
 * number of the line at fault. checkTextBytes steps over a matching byte-order mark, cuts the text
 * at its breaks and hands each line to lineBytesFault, which returns a reason or an empty string.
 * A reason becomes a message through textLineFault and leaves as a SourceReadError.
 * checkDecodedText works on the other side of decoding, where U+FFFD marks what could not be read.
 */
#include "importengine/readers/TextBytesCheck.h"

#include "importengine/readers/TextSource.h"

#include <cstring>

namespace zelmo::readers
{

namespace
{

QString encodingName(const TextEncoding &encoding)
{
    switch (encoding.kind) {
    case TextEncoding::Kind::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Kind::Utf16Le:
        return QStringLiteral("UTF-16");
    case TextEncoding::Kind::Windows1252:
        return QStringLiteral("Windows-1252");
    case TextEncoding::Kind::Ascii:
        return QStringLiteral("ASCII");
    case TextEncoding::Kind::CodePage:
        return QStringLiteral("CP%1").arg(encoding.codePage);
    }
    return {};
}

QString invalidBytes(const TextEncoding &encoding, const unsigned char *at)
{
    // The byte is padded to two digits, so 0x0A is shown as "0A" and not "A".
    return QStringLiteral("octets invalides pour l'encodage %1 (0x%2), le fichier est-il dans un autre "
                          "encodage ?")
        .arg(encodingName(encoding), QString::number(*at, 16).toUpper().rightJustified(2, u'0'));
}

QString nulCharacter()
{
    return QStringLiteral("caractère NUL (0x00) dans le texte");
}

// Offset of the first byte that does not begin a well-formed UTF-8
// character (overlong forms, surrogates and code points past U+10FFFF
// included), or -1; NULs are skipped when `skipNuls`, else reported at -2 - offset.
qsizetype firstBadUtf8(const unsigned char *s, qsizetype n, bool skipNuls)
{
    qsizetype i = 0;
    while (i < n) {
        // Eight ASCII bytes without a NUL at a time: nearly every statement byte.
        if (i + 8 <= n) {
            std::uint64_t w;
            // Copied rather than read through a cast pointer, since s + i may not be aligned for a
            // 64-bit load.
            std::memcpy(&w, s + i, 8);
            // The first test finds a byte of 0x80 or more, the second a zero byte: subtracting 1
            // from 0x00 borrows and sets its top bit, while 0x41 becomes 0x40 and stays clear. A
            // word that fails either test is read bytewise below for one character, then the word
            // test is tried again from there.
            if ((w & 0x8080808080808080ULL) == 0 &&
                ((w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c == 0) {
            // A NUL at offset 0 gives -2 and one at offset 5 gives -7, so the result can be
            // mistaken neither for -1 (sound) nor for the offset of a bad byte.
            if (!skipNuls)
                return -2 - i;
            ++i;
            continue;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // The range allowed for the second byte. Four lead bytes narrow it: E0 and F0 raise the
        // lower bound to shut out overlong forms, ED lowers the upper one to shut out surrogates,
        // F4 to stay within U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Starts at C2 because C0 and C1 could only begin overlong forms of ASCII. They end in the
        // last branch, with stray continuation bytes and F5 to FF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // The length is tested first, so s[i + 1] is not read past the end. A character cut off by
        // the end of the line is reported at its lead byte.
        if (i + length > n || s[i + 1] < low || s[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return -1;
}

} // namespace

// `number` counts from 0 and the message from 1: 11 gives "Ligne 12 : ...".
QString textLineFault(qint64 number, const QString &reason)
{
    return QStringLiteral("Ligne %1 : %2").arg(number + 1).arg(reason);
}

QString lineBytesFault(QByteArrayView line, const TextEncoding &encoding, bool nullsRemoved)
{
    const auto *s = reinterpret_cast<const unsigned char *>(line.data());
    const qsizetype n = line.size();
    // Tested before any scan, so an oversized line costs nothing to refuse. The limit is 4 << 20 =
    // 4194304 bytes; a line of exactly that length still passes.
    if (n > MaxTextLineBytes)
        return QStringLiteral("ligne de plus de %1 octets, ce n'est pas un relevé lisible")
            .arg(MaxTextLineBytes);
    switch (encoding.kind) {
    case TextEncoding::Kind::Utf8: {
        const qsizetype bad = firstBadUtf8(s, n, nullsRemoved);
        // -1, the sound result, passes both this test and the next.
        if (bad <= -2)
            return nulCharacter();
        if (bad >= 0)
            return invalidBytes(encoding, s + bad);
        return {};
    }
    case TextEncoding::Kind::Utf16Le: {
        // A last byte without a partner is no UTF-16 unit. Past this test n is even, so s[i + 1]
        // in the loop stays in range.
        if (n % 2 != 0)
            return invalidBytes(encoding, s + n - 1);
        for (qsizetype i = 0; i < n; i += 2) {
            // Low byte first: E9 00 gives 0x00E9.
            const char16_t u = char16_t(s[i] | (s[i + 1] << 8));
            if (u == 0) {
                if (!nullsRemoved)
                    return nulCharacter();
            } else if (u >= 0xD800 && u <= 0xDBFF) {
                // A high surrogate needs a low one right after it. At the end of the line the
                // missing unit counts as 0, which fails the range test like any other wrong unit.
                const char16_t next = i + 3 < n ? char16_t(s[i + 2] | (s[i + 3] << 8)) : 0;
                if (next < 0xDC00 || next > 0xDFFF)
                    return invalidBytes(encoding, s + i);
                // Steps over the low surrogate, which the next turn would otherwise report as
                // standing alone.
                i += 2;
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                return invalidBytes(encoding, s + i);
            }
        }
        return {};
    }
    // Bytes from 0x80 up are refused here because TextDecoder would turn them into "?" without a
    // word.
    case TextEncoding::Kind::Ascii:
        for (qsizetype i = 0; i < n; ++i) {
            if (s[i] >= 0x80)
                return invalidBytes(encoding, s + i);
            if (s[i] == 0 && !nullsRemoved)
                return nulCharacter();
        }
        return {};
    case TextEncoding::Kind::Windows1252:
    case TextEncoding::Kind::CodePage:
        // Only NULs can be told from the bytes here. What a code page leaves undefined shows up as
        // U+FFFD once decoded, which checkDecodedText looks for.
        if (!nullsRemoved && std::memchr(s, 0, static_cast<size_t>(n)))
            return nulCharacter();
        return {};
    }
    return {};
}

void checkTextBytes(QByteArrayView text, const TextEncoding &encoding, bool nullsRemoved)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype pos = matchingBomLength(data, size, encoding);
    qint64 number = 0;
    if (encoding.unitSize() == 2) {
        qsizetype start = pos;
        // Steps by whole units. An odd byte at the end stays in the last piece, where
        // lineBytesFault refuses it.
        for (; pos + 1 < size; pos += 2) {
            // Both bytes must match: U+010A is stored as 0A 01 and is not a break, though its
            // first byte equals LF.
            if (data[pos + 1] != 0 || (data[pos] != '\n' && data[pos] != '\r'))
                continue;
            const QString fault = lineBytesFault(text.sliced(start, pos - start), encoding, nullsRemoved);
            if (!fault.isEmpty())
                throw SourceReadError(textLineFault(number, fault).toStdString());
            // CR LF is one break. Counting its LF as another would put every later line number one
            // too high.
            if (data[pos] == '\r' && pos + 3 < size && data[pos + 2] == '\n' && data[pos + 3] == 0)
                pos += 2;
            start = pos + 2;
            ++number;
        }
        // What follows the last break; it is empty when the text ends with one, and an empty line
        // has no fault.
        const QString fault = lineBytesFault(text.sliced(start), encoding, nullsRemoved);
        if (!fault.isEmpty())
            throw SourceReadError(textLineFault(number, fault).toStdString());
        return;
    }
    while (pos < size) {
        const char *p = data + pos;
        const void *lf = std::memchr(p, '\n', static_cast<size_t>(size - pos));
        const qsizetype stop = lf ? static_cast<const char *>(lf) - data : size;
        // The CR is looked for only before the LF found above, so a text without CRs is not
        // searched to its end on every line.
        const void *cr = std::memchr(p, '\r', static_cast<size_t>(stop - pos));
        qsizetype end = cr ? static_cast<const char *>(cr) - data : stop;
        const QString fault = lineBytesFault(text.sliced(pos, end - pos), encoding, nullsRemoved);
        if (!fault.isEmpty())
            throw SourceReadError(textLineFault(number, fault).toStdString());
        // Done after the check, so that neither byte of a CR LF is taken as part of the line.
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;
        pos = end + 1;
        ++number;
    }
}

qint64 lineOfPosition(QStringView text, qsizetype position)
{
    qint64 number = 0;
    for (qsizetype i = 0; i < position; ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n')))
            ++number;
    }
    return number;
}

void checkDecodedText(QStringView text, const TextEncoding &encoding)
{
    // The message names no byte, unlike that of lineBytesFault: decoding has already replaced it.
    // A U+FFFD that stood in the source itself is refused as well.
    const qsizetype at = text.indexOf(QChar(QChar::ReplacementCharacter));
    if (at < 0)
        return;
    throw SourceReadError(
        textLineFault(lineOfPosition(text, at),
                      QStringLiteral("octets invalides pour l'encodage %1, le fichier est-il dans un "
                                     "autre encodage ?")
                          .arg(encodingName(encoding)))
            .toStdString());
}

} // namespace zelmo::readers
