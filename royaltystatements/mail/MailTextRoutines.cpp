/*
 * Pure text conversions for mail: one turns a header value into an encoded-word when it needs it,
 * one reduces an attachment name to plain characters, one decodes a JSON string. They keep no
 * state, work on single UTF-16 units and report no errors: what they cannot convert comes out as
 * it stands or as underscores.
 */
#include "royaltystatements/mail/MailTextRoutines.h"

#include "appcore/core/TextRoutines.h"

namespace zelmo::royaltystatements
{

namespace
{

bool isPlainAscii(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 127)
            return false;
    return true;
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

QString EncodeMimeHeader(const QString &text)
{
    if (isPlainAscii(text))
        return text;
    // A lone "é" is C3 A9 in UTF-8 and becomes "=?UTF-8?B?w6k=?=".
    return QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(text.toUtf8().toBase64()) +
           QStringLiteral("?=");
}

QString SanitizeAttachmentName(const QString &text)
{
    // Accents go first, or every accented letter would end as "_".
    QString out = StripAccents(text);
    for (QChar &c : out)
        if (c.unicode() < 32 || c.unicode() > 127)
            c = QLatin1Char('_');
    return out;
}

QString UnescapeJsonString(const QString &text)
{
    QString body = text;
    // The size test keeps a lone quote, which is both first and last character, from being cut.
    if (body.size() >= 2 && body.front() == QLatin1Char('"') && body.back() == QLatin1Char('"'))
        body = body.mid(1, body.size() - 2);
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        // Stepping past the escaped character keeps it from being read again: two backslashes and
        // an n give one backslash and an n, not a line feed.
        const QChar e = body.at(++i);
        switch (e.unicode()) {
        case 'b':
            out += QChar(8);
            break;
        case 'f':
            out += QChar(12);
            break;
        case 'n':
            out += QChar(10);
            break;
        case 'r':
            out += QChar(13);
            break;
        case 't':
            out += QChar(9);
            break;
        case '"':
        case '\\':
        case '/':
            out += e;
            break;
        case 'u': {
            // Digits are checked one by one because toUInt would also accept forms such as "0x1f".
            bool ok = i + 4 < body.size();
            for (qsizetype k = i + 1; ok && k <= i + 4; ++k)
                ok = isHexDigit(body.at(k));
            if (!ok) {
                // Not an escape after all: kept as it stands.
                out += QLatin1Char('\\');
                out += e;
                break;
            }
            // A surrogate pair arrives as two \u escapes, each one UTF-16
            // unit: appending the units one after the other rebuilds it.
            out += QChar(static_cast<ushort>(body.mid(i + 1, 4).toUInt(nullptr, 16)));
            i += 4;
            break;
        }
        default:
            out += QLatin1Char('\\');
            out += e;
        }
    }
    return out;
}

} // namespace zelmo::royaltystatements
