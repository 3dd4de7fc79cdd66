#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace zelmo::royaltystatements
{

// A message that cannot be built or sent as given (a malformed address, a
// missing member); its text is the task's error.
class MailError : public std::runtime_error
{
public:
    explicit MailError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

struct MailAttachment {
    QString fileName; // shown to the reader, already sanitised
    QByteArray content;
};

// One e-mail as the queue hands it to the sender.
struct MailMessage {
    QString from;    // "Name <address>" or a bare address
    QString to;      // one recipient, same forms
    QString bcc;     // hidden copies, separated by "," or ";"; envelope only
    QString replyTo; // empty: no Reply-To header
    QString subject;
    QString text; // HTML when it contains "<html>" (lower case), plain text otherwise
    std::vector<MailAttachment> attachments;
};

struct MailAddress {
    QString name; // display name, may be empty
    QString address;
};

// "Name <address>", "<address>" or "address". Throws MailError for an empty
// or unsafe address (blanks, control characters, angle brackets, no "@").
MailAddress parseMailAddress(const QString &text);

// The address header form: only the display name is encoded (RFC 2047
// words may not stand inside the angle brackets), quoted when it holds
// characters that would otherwise end it.
QString formatAddressHeader(const MailAddress &address);

// Envelope sender and recipients (To, then every Bcc address) as plain addresses.
QString envelopeSender(const MailMessage &message);
QStringList envelopeRecipients(const MailMessage &message);

// The whole message as sent after DATA: headers, a UTF-8 quoted-printable
// text part and the attachments in Base64, lines ended by CRLF. Bcc is not
// written. Throws MailError.
QByteArray buildMimeMessage(const MailMessage &message, const QDateTime &now);

// The text as quoted-printable (RFC 2045), UTF-8, CRLF line ends.
QByteArray quotedPrintable(const QString &text);

} // namespace zelmo::royaltystatements
