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

} // namespace zelmo::db
