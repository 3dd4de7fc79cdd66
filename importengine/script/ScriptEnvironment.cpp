/*
 * Keeps what a host offers to its scripts. Routines, variables and constants each have their own
 * list, and one shared table maps a lower-case name to a kind and an index in the matching list.
 * Registering appends to the list and then points the name at the new entry, so all three kinds
 * share a single name space.
 */
#include "importengine/script/ScriptEnvironment.h"

#include "importengine/script/ScriptParser.h"

#include <stdexcept>

namespace zelmo::script
{

void ScriptEnvironment::addRoutine(const QString &declaration, NativeFunction function)
{
    ScriptSignature sig = ScriptParser::parseHeading(declaration);
    // NativeCallExpr::eval holds its arguments in arrays of MaxArgs entries, so a longer heading
    // must be refused here.
    if (int(sig.params.size()) > NativeCallExpr::MaxArgs)
        throw std::invalid_argument("Too many parameters for a host routine");
    // Taken before sig is moved away on the next line.
    const QString key = sig.name.toLower();
    m_routines.push_back(NativeRoutine{std::move(sig), std::move(function)});
    // Replaces an entry of the same name. The hidden routine stays in the deque, so indexes and
    // references to it remain good.
    m_names.insert(key, Entry{EntryKind::Routine, int(m_routines.size()) - 1});
}

void ScriptEnvironment::addVariable(const QString &name, ScriptType type, std::function<Variant()> get,
                                    std::function<void(const Variant &)> set)
{
    m_variables.push_back(HostVariable{name, type, std::move(get), std::move(set), {}, {}});
    m_names.insert(name.toLower(), Entry{EntryKind::Variable, int(m_variables.size()) - 1});
}

void ScriptEnvironment::addValueVariable(const QString &name, ScriptType type,
                                         std::function<ScriptValue()> get,
                                         std::function<void(const ScriptValue &)> set)
{
    m_variables.push_back(HostVariable{name, type, {}, {}, std::move(get), std::move(set)});
    m_names.insert(name.toLower(), Entry{EntryKind::Variable, int(m_variables.size()) - 1});
}

void ScriptEnvironment::addHostVariable(const QString &name, ScriptType type,
                                        std::function<ScriptValue(void *host)> get,
                                        std::function<void(void *host, const ScriptValue &)> set)
{
    // Only the last pair is filled; HostVarExpr tests which functions are set to choose how to
    // reach the variable.
    m_variables.push_back(HostVariable{name, type, {}, {}, {}, {}, std::move(get), std::move(set)});
    m_names.insert(name.toLower(), Entry{EntryKind::Variable, int(m_variables.size()) - 1});
}

void ScriptEnvironment::addConstant(const QString &name, const ScriptValue &value)
{
    m_constants.push_back(value);
    m_names.insert(name.toLower(), Entry{EntryKind::Constant, int(m_constants.size()) - 1});
}

// The caller lowers the name first. The pointer leads into the table, so use it before another
// name is added.
const ScriptEnvironment::Entry *ScriptEnvironment::find(const QString &lowerName) const
{
    const auto it = m_names.constFind(lowerName);
    return it == m_names.constEnd() ? nullptr : &it.value();
}

} // namespace zelmo::script
