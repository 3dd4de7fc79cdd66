/*
 * Builds the report of a script that does not compile. The constructor and the two accessors share
 * the same helpers, so what() and text() carry the same wording.
 */
#include "importengine/script/ScriptErrors.h"

namespace zelmo::script
{

namespace
{

QString detailText(int line, const QString &message, const QString &lineText)
{
    QString d = QString::number(line) + QStringLiteral(": ") + message;
    // A null line text means there is no line to show; an empty one still gets the separator, as
    // in "3: message : ".
    if (!lineText.isNull())
        d += QStringLiteral(" : ") + lineText;
    return d + QStringLiteral("\r\n");
}

QString fullText(const QString &label, const QString &details)
{
    return QStringLiteral("Erreur de compilation pour %1\r\n%2").arg(label, details);
}

} // namespace

ScriptCompileError::ScriptCompileError(const QString &label, int line, int column, const QString &message,
                                       const QString &lineText)
    : std::runtime_error(fullText(label, detailText(line, message, lineText)).toStdString()), m_label(label),
      m_line(line), m_column(column), m_message(message), m_lineText(lineText)
{
}

QString ScriptCompileError::details() const
{
    return detailText(m_line, m_message, m_lineText);
}

QString ScriptCompileError::text() const
{
    return fullText(m_label, details());
}

} // namespace zelmo::script
