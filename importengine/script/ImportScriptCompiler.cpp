/*
 * Compiles import scripts and runs them under the control of the importer. Compile builds an
 * environment for one importer, lets the host extend it and returns either a script or an error
 * message. RunImportScript passes the context to the script as its host pointer and regularly
 * checks the step budget and the user's wish to stop.
 */
#include "importengine/script/ImportScriptCompiler.h"

#include "importengine/model/TImporter.h"
#include "importengine/run/TImporterRunState.h"
#include "importengine/script/ImportScriptApi.h"
#include "importengine/script/ScriptErrors.h"
#include "importengine/script/ScriptLibrary.h"

namespace zelmo::importengine
{

TImpScriptCompileResult ImportScriptCompiler::Compile(TImporter &importer, const QString &label,
                                                      const QString &source)
{
    // A new environment for each script, since its field variables depend on this importer's
    // definitions.
    auto env = std::make_shared<script::ScriptEnvironment>();
    script::addTextAndNumberLibrary(*env);
    script::addDateTimeLibrary(*env);
    addImportScriptFunctions(*env);
    addFieldVariables(*env, importer);
    addHelperValueVariable(*env);

    auto compiled = std::make_unique<ImportCompiledScript>(label, source, env);
    // Has to run before the source is parsed, so that names the host adds are known to the parser.
    if (importer.OnAddCode)
        importer.OnAddCode(&importer, compiled.get());

    TImpScriptCompileResult result;
    try {
        compiled->setCompiled(script::compileScript(label, source, env));
        result.script = std::move(compiled);
    } catch (const script::ScriptCompileError &e) {
        // On failure result.script stays empty and the message is all the caller gets.
        result.messages.append(TImpScriptMessage{e.line(), e.message()});
    }
    return result;
}

void installImportScriptCompiler()
{
    setDefaultScriptCompiler(std::make_shared<ImportScriptCompiler>());
}

script::ScriptRunResult RunImportScript(ImportScriptContext &context, TImpCompiledScript *script)
{
    auto *s = dynamic_cast<ImportCompiledScript *>(script);
    // A null script, one of another class or one never compiled counts as a successful run that
    // did nothing.
    if (!s || !s->compiled())
        return {};
    TImporter *imp = &context.importer;
    // A script that loops for a long time lets the host show progress and
    // take the person's "Interrompre"; one that runs past its step budget
    // loops for ever as far as anyone can tell, and ends the import.
    constexpr unsigned CheckEvery = 16384;
    std::uint64_t checks = 0;
    bool overBudget = false;
    script::ScriptRunResult result = s->compiled()->run(
        [imp, &checks, &overBudget] {
            // Each call stands for 16384 steps. A budget of 1000000 would allow 61 calls, and the
            // 62nd would throw.
            if (++checks > ScriptStepBudget / CheckEvery) {
                overBudget = true;
                throw script::ScriptError(
                    QStringLiteral("le script dépasse %1 pas (boucles et appels) sans finir, "
                                   "une boucle sans fin ?")
                        .arg(ScriptStepBudget));
            }
            if (imp->OnProgress)
                imp->OnProgress(imp, petStatusupdate);
            // Asked after OnProgress, so a stop requested during that event takes effect at once.
            return imp->Status().UserAbort();
        },
        CheckEvery, &context);
    if (overBudget) {
        // The first failure is kept; later ones still mark the import as failed.
        if (imp->RunState().scriptFailure.isEmpty())
            imp->RunState().scriptFailure = result.text();
        imp->Status().Fail();
    }
    return result;
}

} // namespace zelmo::importengine
