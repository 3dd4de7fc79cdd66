// libFuzzer entry point: compiles arbitrary text as an import script. Scripts
// come from definition files in users' folders, so the lexer, the parser and
// the name resolution must end every input with a script or a compile error.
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
    try {
        compileScript(QStringLiteral("fuzz"), source, env);
    } catch (const ScriptCompileError &) {
    }
    return 0;
}
