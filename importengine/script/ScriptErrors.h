#pragma once

#include <QString>

#include <stdexcept>

namespace zelmo::script
{

// Raised while a script runs (by the evaluator or by a host routine); it
// ends that run only. The runner adds where it happened.
class ScriptError : public std::runtime_error
{
public:
    explicit ScriptError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Raised when the host asks a running script to stop (the person
// interrupted the import).
class ScriptInterrupted : public ScriptError
{
public:
    ScriptInterrupted() : ScriptError(QStringLiteral("Interrupted")) {}
};

// A script that does not compile. `text()` is the report shown to the
// person who loads the definition.
class ScriptCompileError : public std::runtime_error
{
public:
    ScriptCompileError(const QString &label, int line, int column, const QString &message,
                       const QString &lineText);

    const QString &label() const { return m_label; }
    int line() const { return m_line; }
    int column() const { return m_column; }
    const QString &message() const { return m_message; }
    const QString &lineText() const { return m_lineText; }
    // "<line>: <message> : <text of that line>\r\n" (without the line text
    // when the line is not one of the script's lines).
    QString details() const;
    // "Erreur de compilation pour <label>\r\n" followed by details().
    QString text() const;

private:
    QString m_label;
    int m_line;
    int m_column;
    QString m_message;
    QString m_lineText;
};

} // namespace zelmo::script

namespace zelmo::script
{

// A run-time error that already carries its place: "<message> at <where>".
class ScriptLocatedError : public ScriptError
{
public:
    ScriptLocatedError(const QString &message, const QString &where, bool interrupted = false)
        : ScriptError(message + QStringLiteral(" at ") + where), m_bare(message), m_where(where),
          m_interrupted(interrupted)
    {
    }
    const QString &bareMessage() const { return m_bare; }
    const QString &where() const { return m_where; }
    // The host stopped the run (ScriptInterrupted); it did not fail.
    bool interrupted() const { return m_interrupted; }

private:
    QString m_bare;
    QString m_where;
    bool m_interrupted;
};

} // namespace zelmo::script
