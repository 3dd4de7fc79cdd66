// libFuzzer entry point: compiles arbitrary text as an import script and runs
// what compiles, a few thousand steps at most. Whatever a definition's script
// does (deep recursion, huge texts, loops without end, failing routines), the
// run must end with a result, never with a crash.
#include "importengine/script/CompiledScript.h"
#include "importengine/script/ScriptErrors.h"
#include "importengine/script/ScriptLibrary.h"

#include <cstddef>
#include <cstdint>

using namespace zelmo::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::shared_ptr<const ScriptEnvironment> env = [] {
        auto e = std::make_shared<ScriptEnvironment>();
        addTextAndNumberLibrary(*e);
        addDateTimeLibrary(*e);
        e->addRoutine(QStringLiteral("procedure log(alog:String);"), [](ScriptCall &) {});
        return e;
    }();
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    std::unique_ptr<CompiledScript> script;
    try {
        script = compileScript(QStringLiteral("fuzz"), source, env);
    } catch (const ScriptCompileError &) {
        return 0;
    }
    int checks = 0;
    script->run([&checks] { return ++checks > 64; }, 64);
    return 0;
}
