/*
 * Builds a support ticket as JSON and posts it to a tracker over https. ticketBody turns a
 * TicketContents, with the bytes of its attachment, into the request body; createTicket sends a
 * body it is given and checks the answer. The severities and priorities listed here supply the
 * identifiers that the contents carry. Failures of the file or the exchange are thrown as
 * std::runtime_error with a UTF-8 message.
 */
#include "sqladmin/SupportTicket.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toUtf8().toStdString());
}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

const std::vector<TicketChoice> &ticketSeverities()
{
    // Built at the first call and kept, so the reference stays valid. The default severity of
    // TicketContents, 50, has to remain one of these identifiers.
    static const std::vector<TicketChoice> list = {
        {QStringLiteral("Fonctionnalité"), 10}, {QStringLiteral("Simple"), 20},
        {QStringLiteral("Texte"), 30},          {QStringLiteral("Cosmétique"), 40},
        {QStringLiteral("Mineur"), 50},         {QStringLiteral("Majeur"), 60},
        {QStringLiteral("Critique"), 70},       {QStringLiteral("Bloquant"), 80},
    };
    return list;
}

const std::vector<TicketChoice> &ticketPriorities()
{
    static const std::vector<TicketChoice> list = {
        {QStringLiteral("Aucune"), 10}, {QStringLiteral("Basse"), 20},   {QStringLiteral("Normale"), 30},
        {QStringLiteral("Élevée"), 40}, {QStringLiteral("Urgente"), 50}, {QStringLiteral("Immédiate"), 60},
    };
    return list;
}

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray plain = bytes.toBase64();
    QByteArray out;
    // Room for the line breaks too: 200 characters make lines of 76, 76 and 48, so two breaks and
    // 204 bytes.
    out.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        // The break goes before each line but the first, so the text never ends with one and empty
        // input gives empty output.
        if (i > 0)
            out += "\r\n";
        out += plain.mid(i, 76);
    }
    return out;
}

QByteArray ticketBody(const TicketContents &c)
{
    // ordered_json writes the keys in the order they are set here; the plain json type would sort
    // them.
    nlohmann::ordered_json issue;
    issue["summary"] = utf8(c.summary);
    issue["description"] = utf8(c.description);
    issue["category"] = {{"name", "General"}};
    issue["project"] = {{"name", utf8(c.project)}};
    issue["severity"] = {{"id", c.severity}};
    issue["priority"] = {{"id", c.priority}};
    issue["view_state"] = {{"id", c.isPrivate ? 50 : 10}};
    if (!c.attachment.isEmpty()) {
        QFile file(c.attachment);
        if (!file.open(QIODevice::ReadOnly))
            throw failure(QStringLiteral("Impossible de lire la pièce jointe %1 : %2")
                              .arg(c.attachment, file.errorString()));
        // Tested before readAll() so that a huge file is not loaded: 2147483648 bytes are refused,
        // one byte less passes.
        if (file.size() >= (qint64(1) << 31))
            throw failure(QStringLiteral("La pièce jointe est trop volumineuse : ") + c.attachment);
        const QByteArray content = file.readAll();
        nlohmann::ordered_json one;
        one["name"] = utf8(c.attachment);
        one["content"] = base64Lines(content).toStdString();
        // array() makes this a JSON list even for a single file, rather than leaving the library
        // to interpret the braces.
        issue["files"] = nlohmann::ordered_json::array({one});
    }
    // dump() throws on text that is not valid UTF-8, hence the utf8() conversions above.
    return QByteArray::fromStdString(issue.dump());
}

void createTicket(const QString &issuesUrl, const QString &token, const QByteArray &body,
                  const net::HttpsOptions &options)
{
    // Comes before the token is put in a header, so a plain http address never receives it.
    if (!net::isHttpsUrl(issuesUrl))
        throw failure(QStringLiteral("Adresse refusée (https seulement) : ") + issuesUrl);
    // A copy, so that the caller's options do not keep the token.
    net::HttpsOptions o = options;
    o.headers << QStringLiteral("Authorization: ") + token;
    const net::HttpsResponse r =
        net::httpsPost(issuesUrl, body, QStringLiteral("application/json; charset=utf-8"), o);
    // Without a transfer there is no status to show, only the client's error; a transfer that is
    // not ok() reports the tracker's status and reason.
    if (!r.transferred)
        throw failure(QStringLiteral("Le ticket n'a pas pu être envoyé : ") + r.error);
    if (!r.ok())
        throw failure(QStringLiteral("Le ticket a été refusé : %1 %2").arg(r.status).arg(r.reason));
}

} // namespace zelmo::sqladmin
