#pragma once

#include "importengine/script/ScriptEnvironment.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace zelmo::script
{

struct ScriptProgram;

struct ScriptRunResult {
    bool ok = true;
    QString message;          // the error alone
    QString where;            // "<routine>.<line>:<column>"
    bool interrupted = false; // stopped by the host's shouldStop, not failed
    // "<message> at <routine>.<line>:<column>", empty when the run succeeded.
    QString text() const { return ok ? QString() : message + QStringLiteral(" at ") + where; }
};

// A script ready to run. Its global variables keep their values from one
// run to the next, as they would in a program that keeps running.
class CompiledScript
{
public:
    CompiledScript(QString label, std::shared_ptr<const ScriptEnvironment> env,
                   std::unique_ptr<ScriptProgram> program);
    ~CompiledScript();

    const QString &label() const { return m_label; }
    // Runs the main block. An error ends this run only and is returned.
    // `shouldStop`, when given, is asked every `checkEvery` steps (loop turns
    // and routine calls; a power of two); true ends the run as interrupted.
    // `host` is the host's context of this run, handed to its routines and
    // variables (ScriptCall::host).
    ScriptRunResult run(const std::function<bool()> &shouldStop = {}, unsigned checkEvery = 16384,
                        void *host = nullptr);
    // Puts every global variable back to its value at load.
    void resetGlobals();

private:
    QString m_label;
    std::shared_ptr<const ScriptEnvironment> m_env;
    std::unique_ptr<ScriptProgram> m_program;
    std::vector<ScriptValue> m_globals;
};

// Compiles `source`; `label` names the script in the error text ("BOF",
// "la zone X.OnPost", ...). Throws ScriptCompileError.
std::unique_ptr<CompiledScript> compileScript(const QString &label, const QString &source,
                                              std::shared_ptr<const ScriptEnvironment> env);

} // namespace zelmo::script
