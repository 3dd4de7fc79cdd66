/*
 * Turns script source into a runnable object and runs it. compileScript parses against an
 * environment and hands the program to a CompiledScript, which holds both for as long as it lives.
 * Each run works on the object's own globals and on a value stack shared by the whole thread, and
 * reports a located error as a result instead of throwing it.
 */
#include "importengine/script/CompiledScript.h"

#include "importengine/script/ScriptErrors.h"
#include "importengine/script/ScriptParser.h"
#include "importengine/script/ScriptStackLimit.h"

namespace zelmo::script
{

namespace
{

// One stack serves all runs of a thread, so a run started inside another one works on the same
// stack.
ValueStack &threadStack()
{
    thread_local ValueStack stack;
    return stack;
}

// The line of `source` numbered `line` from 1, or a null text when there is none.
QString sourceLine(const QString &source, int line)
{
    QStringList lines = source.split(QLatin1Char('\n'));
    // A final line break ends the last line; it does not start another.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    if (line < 1 || line > lines.size())
        return QString();
    QString text = lines.at(line - 1);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    // An existing empty line must not come back null, since null means there is no such line.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// m_globals is copied from m_program, so it has to stay declared after it in the class.
CompiledScript::CompiledScript(QString label, std::shared_ptr<const ScriptEnvironment> env,
                               std::unique_ptr<ScriptProgram> program)
    : m_label(std::move(label)), m_env(std::move(env)), m_program(std::move(program)),
      m_globals(m_program->globals)
{
}

CompiledScript::~CompiledScript() = default;

void CompiledScript::resetGlobals()
{
    m_globals = m_program->globals;
}

ScriptRunResult CompiledScript::run(const std::function<bool()> &shouldStop, unsigned checkEvery, void *host)
{
    ValueStack &stack = threadStack();
    Runtime rt;
    rt.globals = m_globals.data();
    rt.stack = &stack;
    rt.host = host;
    rt.stackLimit = scriptStackLimit(currentStackPosition());
    if (shouldStop)
        rt.shouldStop = &shouldStop;
    // 16384 becomes 16383, all low bits set, which is why a power of two is asked for; 0 gives
    // mask 0.
    rt.stepMask = checkEvery > 0 ? checkEvery - 1 : 0;
    const int top = stack.top;
    ScriptRunResult result;
    try {
        m_program->main->invoke(rt, nullptr, nullptr);
    } catch (const ScriptLocatedError &e) {
        result.ok = false;
        result.message = e.bareMessage();
        result.where = e.where();
        result.interrupted = e.interrupted();
    }
    // Drops whatever an error left on the stack, so an enclosing run finds its own top again.
    stack.top = top;
    return result;
}

std::unique_ptr<CompiledScript> compileScript(const QString &label, const QString &source,
                                              std::shared_ptr<const ScriptEnvironment> env)
{
    try {
        ScriptParser parser(source, *env);
        std::unique_ptr<ScriptProgram> program = parser.parseProgram();
        return std::make_unique<CompiledScript>(label, std::move(env), std::move(program));
    } catch (const ParseError &e) {
        // The error gains the script's label and the text of the faulty line here, the parser
        // supplying only position and message.
        throw ScriptCompileError(label, e.line, e.column, e.message, sourceLine(source, e.line));
    }
}

} // namespace zelmo::script
