#pragma once

#include "importengine/model/ImportScript.h"
#include "importengine/script/CompiledScript.h"
#include "importengine/script/ImportScriptContext.h"
#include "importengine/script/ScriptEnvironment.h"

#include <cstdint>
#include <memory>

namespace zelmo::importengine
{

// A script of a definition compiled by the script language. While the
// importer's OnAddCode hook runs, environment() takes the host's own routines.
class ImportCompiledScript : public TImpCompiledScript
{
public:
    ImportCompiledScript(const QString &label, const QString &source,
                         std::shared_ptr<script::ScriptEnvironment> env)
        : TImpCompiledScript(label, source), m_env(std::move(env))
    {
    }

    script::ScriptEnvironment &environment() { return *m_env; }
    script::CompiledScript *compiled() const { return m_compiled.get(); }
    void setCompiled(std::unique_ptr<script::CompiledScript> compiled) { m_compiled = std::move(compiled); }

private:
    std::shared_ptr<script::ScriptEnvironment> m_env;
    std::unique_ptr<script::CompiledScript> m_compiled;
};

// Compiles definition scripts with the names every script sees, in this
// order: the text and number routines, the date and time routines, the 32
// engine functions, one variable per field definition, `value`, and what
// the importer's OnAddCode hook adds.
class ImportScriptCompiler : public TImpScriptCompiler
{
public:
    TImpScriptCompileResult Compile(TImporter &importer, const QString &label,
                                    const QString &source) override;
};

// Makes importers created from now on compile their scripts with the script
// language (the program calls it once at start-up).
void installImportScriptCompiler();

// Loop turns and routine calls one run of a script may take: far beyond what
// a definition's script does for a line, and reached in seconds by one that
// never ends.
constexpr std::uint64_t ScriptStepBudget = 100'000'000;

// Runs a script of the definition on `context` (the run, the zone, a
// helper's value). A failure ends that script only; its text is
// "<message> at <routine>.<line>:<column>", for the run's log. A script kept
// without being compiled (no script language installed) does nothing. A
// script past ScriptStepBudget fails and stops the whole import.
script::ScriptRunResult RunImportScript(ImportScriptContext &context, TImpCompiledScript *script);

} // namespace zelmo::importengine
