/*
 * Converts between QString and Windows-1252 bytes, using a table for 0x80 to 0x9F and equal values
 * elsewhere. encode() falls back to UTF-8 for characters byteOf() rejects, and decode() looks for
 * such sequences through carriedSequence(), which asks byteOf() as well. Changing byteOf() or the
 * table therefore changes both directions.
 */
#include "appcore/core/Cp1252Codec.h"

namespace zelmo::Cp1252Codec
{

namespace
{

// Characters of bytes 0x80..0x9F; the undefined five map to themselves.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t charOfByte(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F)
        return HighControls[b - 0x80];
    return b;
}

// Length of a well-formed UTF-8 sequence at `p` for a character the code page
// lacks, with that character in `out`; 0 when there is none.
int carriedSequence(const unsigned char *p, const unsigned char *end, char32_t *out)
{
    const unsigned char lead = p[0];
    int length;
    char32_t cp;
    if (lead >= 0xC4 && lead <= 0xDF) { // from U+0100
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // Keeps the loop below from reading past the end when the text stops inside a sequence.
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C4 85 starts as 4 and becomes 0x100 | 0x05,
        // U+0105.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    // A character with its own byte is never carried: E2 82 AC spells the euro sign, which the
    // code page has at 0x80, so the three bytes stay three characters. Two-byte forms need no
    // overlong test, as their leads start at 0xC4.
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || byteOf(cp) >= 0)
        return 0;
    *out = cp;
    return length;
}

} // namespace

int byteOf(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // The position in the table gives the byte: U+2122 is entry 25, so 0x80 + 25 = 0x99.
    for (int i = 0; i < 32; ++i) {
        if (HighControls[i] == cp)
            return 0x80 + i;
    }
    return -1;
}

QString decodeStrict(QByteArrayView bytes)
{
    // Each byte gives exactly one QChar, so the size is known beforehand.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(charOfByte(static_cast<unsigned char>(bytes[i])));
    return out;
}

QString decode(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        char32_t cp;
        // No carried sequence starts below 0xC4, so most text skips the check.
        if (*p >= 0xC4) {
            if (const int length = carriedSequence(p, end, &cp)) {
                const char32_t one[1] = {cp};
                out += QString::fromUcs4(one, 1);
                p += length;
                continue;
            }
        }
        out += QChar(charOfByte(*p));
        ++p;
    }
    return out;
}

QByteArray encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text[i].unicode();
        const int b = byteOf(u);
        if (b >= 0) {
            out += static_cast<char>(b);
            continue;
        }
        // A surrogate pair travels as one character; a lone surrogate as U+FFFD.
        qsizetype length = 1;
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode()))
            length = 2;
        out += text.mid(i, length).toUtf8();
        // Steps over the low surrogate already written with its pair.
        i += length - 1;
    }
    return out;
}

bool canEncode(QStringView text)
{
    // Testing UTF-16 units is enough: surrogates have no byte, so a pair gives false.
    for (QChar c : text) {
        if (byteOf(c.unicode()) < 0)
            return false;
    }
    return true;
}

} // namespace zelmo::Cp1252Codec
