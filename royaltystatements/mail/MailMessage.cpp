/*
 * Turns a MailMessage into the bytes of a MIME mail and works out the envelope's sender and
 * recipients. Addresses in headers and envelope go through parseMailAddress, which throws
 * MailError on a bad one, so both accept the same forms. The text is sent as quoted-printable and
 * attachments as base64, which keeps body lines within 76 characters.
 */
#include "royaltystatements/mail/MailMessage.h"

#include "royaltystatements/mail/MailTextRoutines.h"

#include <QRandomGenerator>

namespace zelmo::royaltystatements
{

namespace
{

const QByteArray Crlf = QByteArrayLiteral("\r\n");

// Requires an @ and refuses spaces, control characters, brackets, quotes and list separators. What
// passes is therefore a single address that cannot end its header line or its angle brackets
// early.
bool safeAddress(const QString &address)
{
    if (address.isEmpty() || !address.contains(QLatin1Char('@')))
        return false;
    for (QChar c : address)
        if (c.unicode() <= 32 || c.unicode() == 127 || c == QLatin1Char('<') || c == QLatin1Char('>') ||
            c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('"'))
            return false;
    return true;
}

// These characters have a meaning of their own in an address header, so a name holding one must
// stand in quotes.
bool needsQuoting(const QString &name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    for (QChar c : name)
        if (specials.contains(c))
            return true;
    return false;
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Room for the text plus a line end per started line. For 100 bytes: 136 characters, 136 / 76
    // = 1, so 136 + 2 + 2 = 140, which is exactly lines of 76 and 60 with their ends.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76);
        out += Crlf;
    }
    return out;
}

// Quotes and backslashes get a backslash before them, so a quote inside a file name does not end
// the parameter.
QByteArray quotedParameter(const QString &value)
{
    QByteArray out = "\"";
    for (char c : value.toLatin1()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Nothing is folded or encoded beyond UTF-8, so callers pass a value that is ready to stand on one
// line.
QByteArray header(const char *name, const QString &value)
{
    return QByteArray(name) + ": " + value.toUtf8() + Crlf;
}

} // namespace

// Accepts a bare address or a name followed by the address in angle brackets. The last opening
// bracket counts, so the name itself may contain one.
MailAddress parseMailAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    MailAddress result;
    const qsizetype open = trimmed.lastIndexOf(QLatin1Char('<'));
    if (open >= 0 && trimmed.endsWith(QLatin1Char('>'))) {
        // The 2 stands for both brackets. With open at 3 in a text of 8 characters, 8 - 3 - 2 = 3
        // characters are the address.
        result.address = trimmed.mid(open + 1, trimmed.size() - open - 2).trimmed();
        result.name = trimmed.left(open).trimmed();
        if (result.name.size() >= 2 && result.name.startsWith(QLatin1Char('"')) &&
            result.name.endsWith(QLatin1Char('"')))
            result.name = result.name.mid(1, result.name.size() - 2);
    } else {
        result.address = trimmed;
    }
    // A line break in the name would start a new header line. The error shows the simplified text,
    // so it stays on one line itself.
    for (QChar c : result.name)
        if (c.unicode() < 32)
            throw MailError(QStringLiteral("Adresse invalide : ") + trimmed.simplified());
    if (!safeAddress(result.address))
        throw MailError(QStringLiteral("Adresse invalide : ") + trimmed.simplified());
    return result;
}

QString formatAddressHeader(const MailAddress &address)
{
    if (address.name.isEmpty())
        return address.address;
    QString name = EncodeMimeHeader(address.name);
    // Quotes are added only when encoding left the name unchanged: an encoded word inside quotes
    // would be shown literally.
    if (name == address.name && needsQuoting(name)) {
        // Backslashes are doubled first; done second, this would also double those added before
        // the quotes.
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        name.replace(QLatin1Char('"'), QLatin1String("\\\""));
        name = QLatin1Char('"') + name + QLatin1Char('"');
    }
    return name + QStringLiteral(" <") + address.address + QLatin1Char('>');
}

QString envelopeSender(const MailMessage &message)
{
    return parseMailAddress(message.from).address;
}

// The addresses the mail is delivered to. buildMimeMessage writes no Bcc header, so blind copies
// appear here alone. Empty parts, such as after a trailing separator, are skipped, but one bad
// address makes the whole call throw.
QStringList envelopeRecipients(const MailMessage &message)
{
    QStringList recipients{parseMailAddress(message.to).address};
    QString bcc = message.bcc;
    bcc.replace(QLatin1Char(';'), QLatin1Char(','));
    for (const QString &part : bcc.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            recipients << parseMailAddress(part).address;
    return recipients;
}

QByteArray quotedPrintable(const QString &text)
{
    QString normalized = text;
    // All line ends become a single \n first; a carriage return left over would otherwise be
    // encoded as =0D.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QByteArray utf8 = normalized.toUtf8();
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(utf8.size() * 11 / 10 + 16);
    int column = 0;
    auto put = [&](const QByteArray &piece) {
        // A soft line break keeps every line within 76 characters.
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += static_cast<int>(piece.size());
    };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8.at(i));
        // A space or tab at the end of a line is encoded, since mail systems may strip trailing
        // blanks.
        const bool lineEnd = i + 1 >= utf8.size() || utf8.at(i + 1) == '\n';
        if (c == '\n') {
            out += Crlf;
            column = 0;
        } else if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnd)) {
            put(QByteArray(1, static_cast<char>(c)));
        } else {
            // Each byte becomes "=" and two hex digits, high half first: é is C3 A9 in UTF-8 and
            // gives =C3=A9.
            const char encoded[3] = {'=', hex[c >> 4], hex[c & 15]};
            put(QByteArray(encoded, 3));
        }
    }
    return out;
}

// `now` supplies both the Date header and the time part of the Message-ID.
QByteArray buildMimeMessage(const MailMessage &message, const QDateTime &now)
{
    const MailAddress from = parseMailAddress(message.from);
    const MailAddress to = parseMailAddress(message.to);
    QByteArray out;
    out += header("Date", now.toString(Qt::RFC2822Date));
    out += header("From", formatAddressHeader(from));
    out += header("To", formatAddressHeader(to));
    if (!message.replyTo.trimmed().isEmpty())
        out += header("Reply-To", formatAddressHeader(parseMailAddress(message.replyTo)));
    out += header("Subject", EncodeMimeHeader(message.subject));
    const QString domain = from.address.mid(from.address.lastIndexOf(QLatin1Char('@')) + 1);
    // The random part, padded to 16 hex digits, keeps apart two messages built in the same
    // millisecond.
    out += header("Message-ID", QStringLiteral("<%1.%2@%3>")
                                    .arg(now.toMSecsSinceEpoch())
                                    .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
                                    .arg(domain));
    out += "MIME-Version: 1.0\r\n";

    const QByteArray textType = message.text.contains(QLatin1String("<html>")) ? "text/html" : "text/plain";
    // Begins with its own headers, so the same bytes serve twice: directly after the mail's
    // headers when there is no attachment, or after the first boundary.
    const QByteArray textPart = "Content-Type: " + textType +
                                "; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
                                quotedPrintable(message.text) + Crlf;
    if (message.attachments.empty())
        return out + textPart;

    // The "=_" cannot occur in the encoded parts: quoted-printable follows "=" with a hex digit or
    // a line end, and base64 has no underscore.
    const QByteArray boundary =
        "=_zelmo_" + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + "_";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + Crlf + textPart;
    for (const MailAttachment &a : message.attachments) {
        const QByteArray name = quotedParameter(a.fileName);
        out += "--" + boundary + Crlf;
        out += "Content-Type: application/octet-stream; name=" + name + Crlf;
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=" + name + Crlf + Crlf;
        out += base64Lines(a.content);
    }
    // The two dashes after the boundary mark the end of the last part.
    out += "--" + boundary + "--" + Crlf;
    return out;
}

} // namespace zelmo::royaltystatements
