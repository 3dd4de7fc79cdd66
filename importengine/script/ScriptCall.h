#pragma once

#include "importengine/script/ScriptValue.h"

#include <memory>
#include <vector>

namespace zelmo::script
{

// What a host routine receives: its arguments, already converted to the
// declared parameter types, and the place of its result. A `var` parameter
// is written through ref(); an "array of const" parameter is read with array().
class ScriptCall
{
public:
    ScriptCall(ScriptValue **args, std::vector<ScriptValue> **arrays, int count,
               std::shared_ptr<void> *siteCache = nullptr, void *host = nullptr)
        : m_args(args), m_arrays(arrays), m_count(count), m_siteCache(siteCache), m_host(host)
    {
    }

    int count() const { return m_count; }
    const ScriptValue &arg(int i) const { return *m_args[i]; }
    ScriptValue &ref(int i) { return *m_args[i]; }
    const std::vector<ScriptValue> &array(int i) const { return *m_arrays[i]; }

    // Convenience views for host code that speaks zelmo::Variant.
    Variant variant(int i) const { return arg(i).toVariant(); }
    QString string(int i) const { return arg(i).toString(); }
    qint64 integer(int i) const { return arg(i).toInt(); }
    double real(int i) const { return arg(i).toDouble(); }
    bool boolean(int i) const { return arg(i).toBool(); }
    void setRef(int i, const Variant &v) { ref(i) = ScriptValue::fromVariant(v); }
    void setResult(const Variant &v) { result = ScriptValue::fromVariant(v); }

    ScriptValue result;

    // Storage that belongs to this place of the script and lives as long as
    // the compiled script: a host routine called once per record may keep
    // there what it found the last time (null outside a script).
    std::shared_ptr<void> *siteCache() { return m_siteCache; }
    // What the host handed to CompiledScript::run for this run (its own
    // context: the run and record the script works on), null when none.
    void *host() const { return m_host; }

private:
    ScriptValue **m_args;
    std::vector<ScriptValue> **m_arrays;
    int m_count;
    std::shared_ptr<void> *m_siteCache;
    void *m_host;
};

} // namespace zelmo::script
