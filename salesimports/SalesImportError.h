#pragma once

#include <QString>

#include <stdexcept>

namespace zelmo::salesimports
{

// An error of the sales import whose message is shown to the user as it is.
class SalesImportError : public std::runtime_error
{
public:
    explicit SalesImportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace zelmo::salesimports
