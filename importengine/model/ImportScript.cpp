/*
 * Keeps one script compiler for the whole program and falls back to storing the source text when
 * none is installed.
 */
#include "importengine/model/ImportScript.h"

namespace zelmo::importengine
{

namespace
{

// Built on first use, so it is ready even during static initialisation; the reference lets the
// setter replace it.
std::shared_ptr<TImpScriptCompiler> &installedCompiler()
{
    static std::shared_ptr<TImpScriptCompiler> compiler;
    return compiler;
}

} // namespace

TImpScriptCompileResult TImpStoredScriptCompiler::Compile(TImporter &, const QString &label,
                                                          const QString &source)
{
    TImpScriptCompileResult result;
    result.script = std::make_unique<TImpCompiledScript>(label, source);
    return result;
}

std::shared_ptr<TImpScriptCompiler> defaultScriptCompiler()
{
    // Each call without an installed compiler makes a new storing one.
    if (!installedCompiler())
        return std::make_shared<TImpStoredScriptCompiler>();
    return installedCompiler();
}

void setDefaultScriptCompiler(std::shared_ptr<TImpScriptCompiler> compiler)
{
    installedCompiler() = std::move(compiler);
}

} // namespace zelmo::importengine
