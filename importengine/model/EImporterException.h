#pragma once

#include <QString>

#include <stdexcept>

namespace zelmo::importengine
{

// Every definition, set-up and script error of the engine. The message is
// meant for the user: the host shows it as it stands.
class EImporterException : public std::runtime_error
{
public:
    explicit EImporterException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A text that cannot be converted to the value a definition asks for (an
// integer that is not one, a date that does not exist). Kept apart from
// EImporterException because it is not a fault of the definition's grammar.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace zelmo::importengine
