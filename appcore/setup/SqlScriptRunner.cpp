/*
 * Cuts a script into statements, sends them one after the other on the connection and counts
 * successes and failures. After a failure the error handler decides whether the loop goes on, and
 * the progress handler follows the text offsets the splitter recorded. No transaction is opened
 * here, so what earlier statements did is not undone by a stop.
 */
#include "appcore/setup/SqlScriptRunner.h"

#include "appcore/db/Connection.h"

#include <QFile>

#include <stdexcept>

namespace zelmo::setup
{

SqlScriptRunner::SqlScriptRunner(db::Connection &connection) : m_connection(connection)
{
}

ScriptRunResult SqlScriptRunner::run(const QString &script)
{
    ScriptRunResult result;
    const std::vector<ScriptStatement> statements = splitSqlScript(script);
    const qsizetype total = qMax<qsizetype>(script.size(), 1);
    // Starting at -1 lets a first figure of 0 percent be reported.
    int lastPercent = -1;
    for (std::size_t k = 0; k < statements.size(); ++k) {
        const ScriptStatement &st = statements[k];
        try {
            // As written: scripts hold ':=' and '[a:b]', which are no parameters.
            m_connection.execScript(st.text);
            ++result.succeeded;
        } catch (const db::DbError &e) {
            ++result.failed;
            result.lastError = e.message();
            const ErrorAction action = m_onError ? m_onError(e, st) : ErrorAction::Stop;
            if (action == ErrorAction::Stop) {
                // An error on the last statement leaves nothing unrun: of 3 statements, a stop at
                // k = 2 gives completed true, at k = 1 false.
                result.completed = k + 1 == statements.size();
                break;
            }
        }
        // A statement ending at offset 50 of 200 gives 25.
        const int percent = static_cast<int>(st.end * 100 / total);
        if (m_progress && percent != lastPercent) {
            lastPercent = percent;
            m_progress(percent);
        }
    }
    // Text after the last semicolon or a stop can leave the figure below 100.
    if (m_progress && lastPercent != 100)
        m_progress(100);
    return result;
}

ScriptRunResult SqlScriptRunner::runFile(const QString &path)
{
    return run(readScriptFile(path));
}

QString readScriptFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Impossible de lire %1 : %2").arg(path, file.errorString()).toStdString());
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace zelmo::setup
