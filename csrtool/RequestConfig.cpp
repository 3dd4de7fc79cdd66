/*
 * Builds the text of the OpenSSL request configuration from the deployment's settings and the
 * subject typed by the user. Both kinds of value pass through the same escaping before they are
 * placed in the subject section, so neither can alter the structure of the file.
 */
#include "csrtool/RequestConfig.h"

#include <QStringList>

namespace zelmo::borvik {

QString escapeConfigValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    // The parser drops blanks around a value anyway.
    for (const QChar c : value.trimmed()) {
        // The backslash is escaped like the others, or it would swallow the character after it:
        // "A$B #2" becomes "A\$B \#2".
        switch (c.unicode()) {
        case '\\':
        case '$':
        case '"':
        case '\'':
        case '#':
            out += QLatin1Char('\\');
            out += c;
            break;
        case '\r':
        case '\n':
            // A line break would end the value and start a new line of the
            // file; it has no place in a name.
            out += QLatin1Char(' ');
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString requestConfigText(const BorvikSettings &settings, const RequestSubject &subject)
{
    // With prompt = no, OpenSSL takes the entries of the subject section as the values themselves
    // rather than as questions to ask. The section names must match those given under [ req ].
    const QStringList lines = {
        QStringLiteral("RANDFILE = Borvik.rnd"),
        QStringLiteral("[ req ]"),
        QStringLiteral("  default_bits           = 2048"),
        QStringLiteral("  distinguished_name     = req_distinguished_name"),
        QStringLiteral("  attributes             = req_attributes"),
        QStringLiteral("  prompt                 = no"),
        QStringLiteral("[ req_distinguished_name ]"),
        QStringLiteral("  C                      = FR"),
        QStringLiteral("  ST                     = ") + escapeConfigValue(settings.state),
        QStringLiteral("  L                      = ") + escapeConfigValue(settings.locality),
        QStringLiteral("  O                      = ") + escapeConfigValue(settings.organisation),
        QStringLiteral("  OU                     = ") + escapeConfigValue(subject.societe),
        QStringLiteral("  CN                     = ") + escapeConfigValue(subject.fullName),
        QStringLiteral("  emailAddress           = ") + escapeConfigValue(subject.email),
        QStringLiteral("[ req_attributes ]"),
    };
    // join() only puts breaks between lines, so the last one gets its own.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace zelmo::borvik
