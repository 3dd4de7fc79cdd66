/*
 * Turns the encoding name of an import definition into a TextEncoding and decodes bytes with it.
 * fromDefinition folds the code pages that have a kind of their own into that kind, so iconv
 * serves only the others. TextDecoder opens its iconv handle in the constructor, uses it in each
 * decode and closes it in the destructor. decodeText does the whole job for one block: it measures
 * the byte-order mark, then decodes what follows with a decoder of its own.
 */
#include "importengine/readers/TextEncoding.h"

#include "appcore/core/Cp1252Codec.h"
#include "appcore/core/LenientNumbers.h"

#include <QStringDecoder>

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace zelmo::readers
{

TextEncoding TextEncoding::fromDefinition(const QString &name)
{
    TextEncoding e;
    if (name.compare(QLatin1String("ANSI"), Qt::CaseInsensitive) == 0) {
        e.kind = Kind::Windows1252;
    } else if (name.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0) {
        e.kind = Kind::Ascii;
    } else if (name.startsWith(QLatin1String("CP"), Qt::CaseInsensitive)) {
        e.kind = Kind::CodePage;
        e.codePage = StrToIntOrZero(name.mid(2));
        // These numbers name encodings with their own kind, so "CP65001" is treated just like
        // "UTF8", byte-order mark and byte checks included. For 1200 this also makes unitSize() 2,
        // on which the search for line breaks depends. "CP850" stays a CodePage.
        if (e.codePage == 1252)
            e.kind = Kind::Windows1252;
        else if (e.codePage == 65001)
            e.kind = Kind::Utf8;
        else if (e.codePage == 1200)
            e.kind = Kind::Utf16Le;
    } else if (name.startsWith(QLatin1String("UNICODE"))) {
        e.kind = Kind::Utf16Le;
    }
    return e;
}

// Expects a name that begins with "CP": the first two characters are skipped unread, and the rest
// must be a whole number.
bool TextEncoding::codePageKnown(const QString &name)
{
    bool digits = false;
    name.mid(2).toInt(&digits);
    if (!digits)
        return false;
    const TextEncoding e = fromDefinition(name);
    if (e.kind != Kind::CodePage)
        return true;
    const QByteArray charset = "CP" + QByteArray::number(e.codePage);
    // Opened only to learn whether iconv has the converter, and closed again at once.
    iconv_t cd = iconv_open("UTF-16LE", charset.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

int matchingBomLength(const char *data, qsizetype size, const TextEncoding &encoding)
{
    const auto *u = reinterpret_cast<const unsigned char *>(data);
    switch (encoding.kind) {
    case TextEncoding::Kind::Utf8:
        return size >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF ? 3 : 0;
    case TextEncoding::Kind::Utf16Le:
        return size >= 2 && u[0] == 0xFF && u[1] == 0xFE ? 2 : 0;
    // The other kinds have no mark here, so such bytes stay in the text.
    default:
        return 0;
    }
}

namespace
{

// The caller owns the handle. The target is UTF-16LE because iconv writes straight into the
// storage of a QString, whose units have that layout on a little-endian machine.
iconv_t openIconv(const TextEncoding &encoding)
{
    const QByteArray charset = "CP" + QByteArray::number(encoding.codePage);
    iconv_t cd = iconv_open("UTF-16LE", charset.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("Page de code inconnue : " + charset.toStdString());
    return cd;
}

QString decodeWithIconv(iconv_t cd, const char *data, qsizetype size)
{
    // Puts the handle back in its initial state: it is reused from call to call, and an earlier
    // text must not affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QString out;
    out.resize(size + 16);
    char *in = const_cast<char *>(data);
    size_t inLeft = static_cast<size_t>(size);
    char *outPtr = reinterpret_cast<char *>(out.data());
    // iconv counts bytes, a QString units of two bytes, hence the factors of 2 here and below.
    size_t outLeft = static_cast<size_t>(out.size()) * 2;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            // Full: with 20 units and 2 bytes left, 19 are used, so the buffer grows to 40 and
            // writing resumes at unit 19 with 42 bytes free. outPtr has to be taken anew because
            // resize may move the data.
            const qsizetype used = out.size() - static_cast<qsizetype>(outLeft / 2);
            out.resize(out.size() * 2);
            outPtr = reinterpret_cast<char *>(out.data() + used);
            outLeft = static_cast<size_t>(out.size() - used) * 2;
            continue;
        }
        // A byte the code page does not define becomes U+FFFD, and reading goes on.
        if (outLeft < 2) {
            const qsizetype used = out.size() - static_cast<qsizetype>(outLeft / 2);
            out.resize(out.size() * 2);
            outPtr = reinterpret_cast<char *>(out.data() + used);
            outLeft = static_cast<size_t>(out.size() - used) * 2;
        }
        *reinterpret_cast<char16_t *>(outPtr) = 0xFFFD;
        outPtr += 2;
        outLeft -= 2;
        // Skips a single byte, so reading resumes at the very next one and the loop ends even if
        // every byte is bad. A character cut off at the end of the input takes this path too.
        ++in;
        --inLeft;
    }
    // Drops the units that were reserved but not written.
    out.resize(out.size() - static_cast<qsizetype>(outLeft / 2));
    return out;
}

} // namespace

TextDecoder::TextDecoder(const TextEncoding &encoding) : m_encoding(encoding)
{
    // If this throws, the destructor does not run, but no handle was opened either.
    if (encoding.kind == TextEncoding::Kind::CodePage)
        m_iconv = openIconv(encoding);
}

TextDecoder::~TextDecoder()
{
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
}

// For a code page the call changes the state of the shared handle, so one decoder must not serve
// two threads at once.
QString TextDecoder::decode(const char *data, qsizetype size)
{
    switch (m_encoding.kind) {
    case TextEncoding::Kind::Utf8:
        return QString::fromUtf8(data, size);
    case TextEncoding::Kind::Utf16Le: {
        // Stateless: half a character at the end of the block is not kept for the next call.
        QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return dec.decode(QByteArrayView(data, size));
    }
    case TextEncoding::Kind::Ascii: {
        QString out(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(data[i]);
            // 0xE9 becomes "?" without an error; a caller that wants it refused checks the bytes
            // with lineBytesFault first.
            out[i] = c < 0x80 ? QChar(c) : QChar(u'?');
        }
        return out;
    }
    case TextEncoding::Kind::Windows1252:
        // Every byte is its own character: a distributor's ANSI file is never guessed at.
        return Cp1252Codec::decodeStrict(QByteArrayView(data, size));
    case TextEncoding::Kind::CodePage:
        return decodeWithIconv(static_cast<iconv_t>(m_iconv), data, size);
    }
    return {};
}

QString decodeText(const QByteArray &bytes, const TextEncoding &encoding)
{
    const int bom = matchingBomLength(bytes.constData(), bytes.size(), encoding);
    TextDecoder decoder(encoding);
    return decoder.decode(bytes.constData() + bom, bytes.size() - bom);
}

} // namespace zelmo::readers
