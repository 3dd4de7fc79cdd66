/*
 * Gives script tests a small host to run source text against and returns what happened as plain
 * text. The constructor fills one environment with routines and variables tied to the members of
 * the host; run compiles a source against it, executes it and joins the logged lines with any
 * error.
 */
#pragma once

#include "importengine/script/CompiledScript.h"
#include "importengine/script/ScriptErrors.h"
#include "importengine/script/ScriptLibrary.h"

#include <QStringList>

#include <memory>

namespace zelmo::script::test
{

// An environment like the engine's, with the standard routines, a `log`
// that records lines, and a few host variables whose values the test sees.
struct ScriptTestHost {
    QStringList lines;
    Variant title = Variant::null();  // String
    Variant amount = Variant::null(); // Double
    Variant qty = Variant(5);         // Integer
    Variant when = Variant::null();   // TDateTime
    Variant value = Variant::null();  // Variant
    std::shared_ptr<ScriptEnvironment> env = std::make_shared<ScriptEnvironment>();

    // The routines and variables capture this object or the addresses of its members. A copy would
    // share env and still write to the first host, and a compiled script must not run after the
    // host is gone.
    ScriptTestHost()
    {
        addTextAndNumberLibrary(*env);
        addDateTimeLibrary(*env);
        env->addRoutine(QStringLiteral("procedure log(alog:String);"),
                        [this](ScriptCall &c) { lines << c.string(0); });
        // Throws an ordinary C++ exception, so that a script can meet a failure raised by host
        // code.
        env->addRoutine(QStringLiteral("procedure Fail(s:string);"),
                        [](ScriptCall &c) { throw std::runtime_error(c.string(0).toStdString()); });
        env->addRoutine(QStringLiteral("procedure DumpHost;"), [this](ScriptCall &) {
            auto show = [](const Variant &v) {
                return v.isNull() ? QStringLiteral("Null") : v.typeName() + QLatin1Char(':') + v.toString();
            };
            // The values are filled in by a single arg call, so a "%1" inside a title is not
            // replaced in turn.
            lines << QStringLiteral("title=%1 amount=%2 qty=%3 when=%4 value=%5")
                         .arg(show(title), show(amount), show(qty), show(when), show(value));
        });
        bind(QStringLiteral("title"), ScriptType::String, &title);
        bind(QStringLiteral("amount"), ScriptType::Double, &amount);
        bind(QStringLiteral("qty"), ScriptType::Integer, &qty);
        bind(QStringLiteral("when"), ScriptType::DateTime, &when);
        bind(QStringLiteral("value"), ScriptType::Variant, &value);
    }

    void bind(const QString &name, ScriptType type, Variant *v)
    {
        env->addVariable(
            name, type, [v] { return *v; }, [v](const Variant &x) { *v = x; });
    }

    std::unique_ptr<CompiledScript> compile(const QString &source,
                                            const QString &label = QStringLiteral("test"))
    {
        return compileScript(label, source, env);
    }

    // Compiles and runs; the log lines, then the error if any.
    QString run(const QString &source)
    {
        // Only the log is cleared. The host variables keep what an earlier run assigned to them.
        lines.clear();
        try {
            auto script = compile(source);
            const ScriptRunResult r = script->run();
            // A runtime error comes back in the result, after the lines logged before it; a
            // compile error is thrown, and the script does not run at all.
            if (!r.ok)
                lines << QStringLiteral("RUNTIME ERROR: ") + r.text();
        } catch (const ScriptCompileError &e) {
            lines << QStringLiteral("COMPILE ERROR: ") + e.text();
        }
        return lines.join(QLatin1Char('\n'));
    }
};

} // namespace zelmo::script::test
