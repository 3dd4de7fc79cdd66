#pragma once

#include "appcore/db/DbError.h"
#include "appcore/setup/SqlScriptSplitter.h"

#include <QString>

#include <functional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::setup
{

// What a run of a script came to.
struct ScriptRunResult {
    int succeeded = 0;
    int failed = 0;
    // False when an error stopped the run before its last statement.
    bool completed = true;
    // The server's message of the last failure, empty when none failed.
    QString lastError;

    bool ok() const { return failed == 0; }
};

// Runs an SQL script on a connection statement by statement (the set-up
// scripts at every start, the blank database's "backup.sql"), inside the
// caller's transaction when there is one. Statements are sent as they
// stand: no parameter markers or macros are interpreted.
//
//   SqlScriptRunner runner(connection);
//   runner.setProgressHandler([&](int percent) { splash.setProgress(percent); });
//   runner.setErrorHandler([&](const db::DbError &e, const ScriptStatement &st) {
//       interaction.showMessage(e.message() + "\r\n" + st.text);
//       return SqlScriptRunner::ErrorAction::Continue;
//   });
//   const ScriptRunResult r = runner.runFile(path);
class SqlScriptRunner
{
public:
    enum class ErrorAction { Stop, Continue };

    // Percent of the script's text run so far, 0 to 100; called after each
    // statement when the figure moved, and with 100 at the end of a run.
    using ProgressHandler = std::function<void(int percent)>;
    // Called for each failing statement; without a handler a run stops at
    // its first error. Within a transaction the server refuses every
    // statement after a failure, so Continue only makes sense outside one.
    using ErrorHandler =
        std::function<ErrorAction(const db::DbError &error, const ScriptStatement &statement)>;

    explicit SqlScriptRunner(db::Connection &connection);

    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    void setErrorHandler(ErrorHandler handler) { m_onError = std::move(handler); }

    ScriptRunResult run(const QString &script);
    // Reads the file as UTF-8 (a byte-order mark is dropped) and runs it.
    // Throws std::runtime_error when the file cannot be read.
    ScriptRunResult runFile(const QString &path);

private:
    db::Connection &m_connection;
    ProgressHandler m_progress;
    ErrorHandler m_onError;
};

// The text of a UTF-8 file, without a byte-order mark. Throws
// std::runtime_error naming the file when it cannot be read.
QString readScriptFile(const QString &path);

} // namespace zelmo::setup
