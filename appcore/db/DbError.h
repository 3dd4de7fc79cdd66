#pragma once

#include <QString>

#include <stdexcept>

namespace zelmo::db
{

// Every failure of the database layer. `message()` is what a person reads:
// the server's primary message for server errors, our own text otherwise.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Connection, // not connected, connect failed, connection lost
        Server,     // the server refused the statement
        Cancelled,  // the statement was cancelled (SQLSTATE 57014)
        Parameter,  // unknown parameter name, value that cannot be bound
        Range,      // a value outside the range its parameter accepts
        Usage       // the layer was used in a way it does not allow
    };

    DbError(Kind kind, const QString &message, const QString &sqlState = QString(),
            const QString &detail = QString());

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    // Five-character SQLSTATE of a server error, else empty.
    const QString &sqlState() const { return m_sqlState; }
    // The server's DETAIL and HINT lines, when it sent any.
    const QString &detail() const { return m_detail; }
    bool isCancelled() const { return m_kind == Kind::Cancelled; }

private:
    Kind m_kind;
    QString m_message;
    QString m_sqlState;
    QString m_detail;
};

// What the user was doing when a statement failed; each has the French
// sentence shown before the server's own text, which may well be English.
enum class FailedAction {
    Save,   // "Enregistrement impossible : "
    Delete, // "Suppression impossible : "
    Query,  // "La requête a échoué : "
    Load,   // "Chargement impossible : "
    Import, // "L'import a échoué : "
    Other   // "L'opération a échoué : "
};

QString failureLead(FailedAction action);

// `serverText` after the lead of `action`; a text that already starts with
// that lead is returned as it is.
QString failureMessage(FailedAction action, const QString &serverText);

// The message to show for `e`: the lead and the text when it comes from the
// server or the connection, our own texts (already French) as they are.
QString failureMessage(FailedAction action, const std::exception &e);

} // namespace zelmo::db
