#pragma once

#include <QString>

#include <stdexcept>

namespace zelmo::importengine
{

// The evaluator's exceptions; each carries only its message.
class EssError : public std::runtime_error
{
public:
    explicit EssError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class EssBadName : public EssError
{
    using EssError::EssError;
};
class EssNoSuchName : public EssError
{
    using EssError::EssError;
};
class EssNoSuchIndex : public EssError
{
    using EssError::EssError;
};
// Every failure of an evaluation, arithmetic and callbacks included.
class EssExpressionError : public EssError
{
    using EssError::EssError;
};

} // namespace zelmo::importengine
