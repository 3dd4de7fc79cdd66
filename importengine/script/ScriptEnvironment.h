#pragma once

#include "importengine/script/ScriptCall.h"
#include "importengine/script/ScriptValue.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace zelmo::script
{

struct ScriptParam {
    QString name;
    ScriptType type = ScriptType::Variant;
    bool byRef = false;
    bool hasDefault = false;
    ScriptValue defaultValue;
};

struct ScriptSignature {
    QString name; // as declared
    std::vector<ScriptParam> params;
    ScriptType result = ScriptType::Void; // Void for a procedure
};

using NativeFunction = std::function<void(ScriptCall &)>;

struct NativeRoutine {
    ScriptSignature signature;
    NativeFunction function;
};

struct HostVariable {
    QString name;
    ScriptType type;
    std::function<Variant()> get;
    std::function<void(const Variant &)> set;
    // Set instead of get/set by hosts that speak the script's own values.
    std::function<ScriptValue()> getValue;
    std::function<void(const ScriptValue &)> setValue;
    // Set instead by hosts whose variable lives in the context of each run.
    std::function<ScriptValue(void *host)> getFromHost{};
    std::function<void(void *host, const ScriptValue &)> setInHost{};
};

// The names a host gives its scripts: routines written in C++, variables
// that live in the host, and constants. A name registered later hides an
// earlier one of the same name (case ignored); a script's own declarations
// hide them all. An environment must outlive the scripts compiled with it.
class ScriptEnvironment
{
public:
    enum class EntryKind { Routine, Variable, Constant };
    struct Entry {
        EntryKind kind;
        int index;
    };

    // `declaration` is the routine's Pascal heading, e.g.
    // "function GetString(name:String):String;". Throws std::invalid_argument
    // when the heading does not parse (a programming error of the host).
    void addRoutine(const QString &declaration, NativeFunction function);
    // A variable of a declared type whose value the host keeps. Reading it
    // calls `get`; assigning it calls `set` with the value converted to `type`.
    // A Null from `get` reads as the type's empty value, and stays Null in the
    // host unless the script assigns the variable.
    void addVariable(const QString &name, ScriptType type, std::function<Variant()> get,
                     std::function<void(const Variant &)> set);
    // The same for a host that reads and writes script values itself (saves
    // a conversion on variables read once per record). `get` gives a value of
    // `type`, Null where the host holds none; `set` receives a value of `type`.
    void addValueVariable(const QString &name, ScriptType type, std::function<ScriptValue()> get,
                          std::function<void(const ScriptValue &)> set);
    // The same for a variable that lives in the context the host hands to
    // each run (CompiledScript::run's `host`), which `get` and `set` receive.
    void addHostVariable(const QString &name, ScriptType type, std::function<ScriptValue(void *host)> get,
                         std::function<void(void *host, const ScriptValue &)> set);
    void addConstant(const QString &name, const ScriptValue &value);

    const Entry *find(const QString &lowerName) const;
    const NativeRoutine &routine(int index) const { return m_routines[index]; }
    const HostVariable &variable(int index) const { return m_variables[index]; }
    const ScriptValue &constant(int index) const { return m_constants[index]; }
    int variableCount() const { return int(m_variables.size()); }

private:
    std::deque<NativeRoutine> m_routines;
    std::deque<HostVariable> m_variables;
    std::deque<ScriptValue> m_constants;
    QHash<QString, Entry> m_names;
};

} // namespace zelmo::script
