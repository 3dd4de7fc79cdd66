/*
 * Holds the database layer's exception and builds the French messages shown when an action fails,
 * putting a lead for the action before the error's text.
 */
#include "appcore/db/DbError.h"

namespace zelmo::db
{

// The base class gets the message as UTF-8, so what() carries the same text as message().
DbError::DbError(Kind kind, const QString &message, const QString &sqlState, const QString &detail)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_sqlState(sqlState),
      m_detail(detail)
{
}

QString failureLead(FailedAction action)
{
    switch (action) {
    case FailedAction::Save:
        return QStringLiteral("Enregistrement impossible : ");
    case FailedAction::Delete:
        return QStringLiteral("Suppression impossible : ");
    case FailedAction::Query:
        return QStringLiteral("La requête a échoué : ");
    case FailedAction::Load:
        return QStringLiteral("Chargement impossible : ");
    case FailedAction::Import:
        return QStringLiteral("L'import a échoué : ");
    case FailedAction::Other:
        break;
    }
    return QStringLiteral("L'opération a échoué : ");
}

QString failureMessage(FailedAction action, const QString &serverText)
{
    const QString lead = failureLead(action);
    // Avoids a doubled lead: a Delete text already starting with "Suppression impossible : " comes
    // back unchanged.
    if (serverText.startsWith(lead))
        return serverText;
    return lead + serverText;
}

QString failureMessage(FailedAction action, const std::exception &e)
{
    if (const auto *dbError = dynamic_cast<const DbError *>(&e)) {
        switch (dbError->kind()) {
        case DbError::Kind::Server:
        case DbError::Kind::Connection:
        case DbError::Kind::Cancelled:
            return failureMessage(action, dbError->message());
        // Other kinds, such as Parameter and Usage, are shown without a lead.
        default:
            return dbError->message();
        }
    }
    return QString::fromUtf8(e.what());
}

} // namespace zelmo::db
