#pragma once

#include "appcore/net/HttpsClient.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace zelmo::sqladmin
{

// Caption and identifier of the tracker's severities and priorities.
using TicketChoice = std::pair<QString, int>;
const std::vector<TicketChoice> &ticketSeverities(); // default "Mineur"
const std::vector<TicketChoice> &ticketPriorities(); // default "Normale"

struct TicketContents {
    QString summary;
    QString description;
    QString project;
    int severity = 50;
    int priority = 30;
    bool isPrivate = false;
    QString attachment; // full path, empty for none
};

// The issue as the tracker's REST interface takes it: a JSON object with
// summary, description, category, project, severity, priority, view_state
// and, with an attachment, files (its bytes in Base64, lines of 76
// characters separated by CR LF). Throws std::runtime_error when the file
// cannot be read or is 2 GiB or more.
QByteArray ticketBody(const TicketContents &contents);

// Base64 cut into lines of 76 characters separated by CR LF.
QByteArray base64Lines(const QByteArray &bytes);

// POSTs the issue to `issuesUrl` with "Authorization: " + token (https
// only). Throws std::runtime_error when the tracker does not accept it.
void createTicket(const QString &issuesUrl, const QString &token, const QByteArray &body,
                  const net::HttpsOptions &options);

} // namespace zelmo::sqladmin
