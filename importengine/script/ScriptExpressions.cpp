/*
 * Evaluates the expressions of a compiled script: host variables, string indexing, operators, and
 * calls to host and script routines. A call reserves slots on the shared value stack, evaluates
 * its arguments into them, runs the routine, then stores back the `var` arguments that had to go
 * through a temporary. Routine::invoke switches the runtime to the new frame and puts the caller's
 * back afterwards, also when an error passes. On the way it turns an error into one that names the
 * routine and statement where it arose.
 */
#include "importengine/script/ScriptAst.h"
#include "importengine/script/ScriptErrors.h"
#include "importengine/script/ScriptStackLimit.h"

namespace zelmo::script
{

namespace
{

constexpr int MaxCallDepth = 400;

// The value a typed variable holds for what the host gives: a Null read
// into a String, Integer, ... variable is that type's empty value.
ScriptValue typedFromHost(ScriptValue sv, ScriptType t)
{
    if (t == ScriptType::Variant)
        return sv;
    if (sv.isNullOrEmpty())
        return ScriptValue::defaultOf(t);
    // These kinds already match their type, so the usual reads skip the conversion.
    const bool same = (t == ScriptType::String && sv.kind == ScriptValue::Kind::String) ||
                      (t == ScriptType::Integer && sv.kind == ScriptValue::Kind::Integer) ||
                      (t == ScriptType::Double && sv.kind == ScriptValue::Kind::Float);
    return same ? sv : sv.convertedTo(t);
}

// Reserves consecutive slots of the value stack for one call, until the
// call returns or fails.
class StackFrame
{
public:
    StackFrame(ValueStack &st, int n) : m_st(st), m_base(st.top)
    {
        // Checked before top moves: no destructor runs when a constructor throws, so nothing would
        // give the slots back.
        if (st.top + n > ValueStack::Capacity)
            throw ScriptError(QStringLiteral("Stack overflow"));
        st.top += n;
    }
    // Frees the slots without clearing them. The next call finds old values there and must set
    // each slot before it is read.
    ~StackFrame() { m_st.top = m_base; }
    StackFrame(const StackFrame &) = delete;
    StackFrame &operator=(const StackFrame &) = delete;
    ScriptValue *values() const { return &m_st.values[m_base]; }
    ScriptValue **refs() const { return &m_st.refs[m_base]; }

private:
    ValueStack &m_st;
    int m_base;
};

bool needsConversion(ScriptType actual, ScriptType formal)
{
    return actual != formal && formal != ScriptType::Variant;
}

// Binds argument `arg` to a `var` parameter of type `formal`: the variable's
// own storage when it lives in the script and has the parameter's type,
// otherwise `temp` (which writeBack stores back once the call returns).
ScriptValue *bindVarArgument(Runtime &rt, const Expr *arg, ScriptType formal, ScriptValue *temp,
                             bool *usedTemp)
{
    // A `var` argument has to be an LValueExpr for this cast to hold.
    const auto *lv = static_cast<const LValueExpr *>(arg);
    ScriptValue *addr = lv->address(rt);
    if (addr && !needsConversion(lv->type, formal)) {
        *usedTemp = false;
        return addr;
    }
    *temp = lv->eval(rt);
    // For an Integer variable passed to a `var` String, the routine works on a String copy, and
    // writeBack converts it to Integer again.
    if (formal != ScriptType::Variant)
        *temp = temp->convertedTo(formal);
    *usedTemp = true;
    return temp;
}

void writeBack(Runtime &rt, const Expr *arg, const ScriptValue &temp)
{
    const auto *lv = static_cast<const LValueExpr *>(arg);
    lv->assign(rt, lv->type == ScriptType::Variant ? temp : temp.convertedTo(lv->type));
}

} // namespace

ScriptValue HostVarExpr::eval(Runtime &rt) const
{
    // The most specific getter wins: the one that takes the run's context, then the one giving
    // script values, then the Variant one.
    if (var->getFromHost)
        return typedFromHost(var->getFromHost(rt.host), type);
    return typedFromHost(var->getValue ? var->getValue() : ScriptValue::fromVariant(var->get()), type);
}

void HostVarExpr::assign(Runtime &rt, ScriptValue v) const
{
    if (var->setInHost)
        var->setInHost(rt.host, v);
    else if (var->setValue)
        var->setValue(v);
    else
        var->set(v.toVariant());
}

ScriptValue StringIndexExpr::eval(Runtime &rt) const
{
    const ScriptValue b = base->eval(rt);
    const qint64 i = index->eval(rt).toInt();
    const QString text = b.kind == ScriptValue::Kind::String ? b.s : b.toString();
    // Script strings count from 1, so the first character is at(0) and index 0 is an error.
    if (i < 1 || i > text.size())
        throw ScriptError(QStringLiteral("Out of string range"));
    return ScriptValue::fromString(QString(text.at(i - 1)));
}

void StringIndexExpr::assign(Runtime &rt, ScriptValue v) const
{
    const auto *target = static_cast<const LValueExpr *>(base.get());
    // There is no storage for a single character, so the whole string is read, changed and
    // assigned again. The index must exist already; assigning cannot lengthen the string.
    QString text = target->eval(rt).toString();
    const qint64 i = index->eval(rt).toInt();
    if (i < 1 || i > text.size())
        throw ScriptError(QStringLiteral("Out of string range"));
    const QString c = v.toString();
    if (c.size() != 1)
        throw ScriptError(QStringLiteral("Type mismatch"));
    text[i - 1] = c.at(0);
    target->assign(rt, ScriptValue::fromString(std::move(text)));
}

ScriptValue UnaryExpr::eval(Runtime &rt) const
{
    return applyUnary(op, operand->eval(rt));
}

ScriptValue BinaryExpr::eval(Runtime &rt) const
{
    // Two separate statements keep the order left before right, which C++ does not promise for the
    // arguments of one call.
    const ScriptValue a = left->eval(rt);
    const ScriptValue b = right->eval(rt);
    return applyBinary(op, a, b);
}

ScriptValue LogicalExpr::eval(Runtime &rt) const
{
    ScriptValue a = left->eval(rt);
    // Only a Boolean on the left can cut the evaluation short: False and X, or True or X, never
    // runs X. Otherwise both sides are evaluated and applyBinary decides.
    if (a.kind == ScriptValue::Kind::Boolean) {
        if (op == Op::And && !a.b)
            return a;
        if (op == Op::Or && a.b)
            return a;
        ScriptValue b = right->eval(rt);
        if (b.kind == ScriptValue::Kind::Boolean)
            return b;
        return applyBinary(op, a, b);
    }
    return applyBinary(op, a, right->eval(rt));
}

ScriptValue NativeCallExpr::eval(Runtime &rt) const
{
    const std::vector<ScriptParam> &params = native->signature.params;
    const int n = int(args.size());
    // Arguments live on the value stack, like a routine's frame, so that a
    // call allocates nothing.
    const StackFrame stackFrame(*rt.stack, n);
    ScriptValue *values = stackFrame.values();
    ScriptValue *ptrs[MaxArgs];
    std::vector<ScriptValue> *arrayPtrs[MaxArgs];
    std::unique_ptr<std::vector<ScriptValue>[]> arrays;
    bool temps[MaxArgs];
    bool anyTemp = false;
    for (int i = 0; i < n; ++i) {
        const ScriptParam &p = params[size_t(i)];
        const Expr *arg = args[size_t(i)].get();
        temps[i] = false;
        arrayPtrs[i] = nullptr;
        ptrs[i] = &values[i];
        if (p.type == ScriptType::ArrayOfConst) {
            // Allocated at the first "array of const" parameter, so calls without one do not pay
            // for it.
            if (!arrays)
                arrays.reset(new std::vector<ScriptValue>[MaxArgs]);
            arrayPtrs[i] = &arrays[i];
            values[i] = ScriptValue();
            for (const ExprPtr &item : static_cast<const ArrayExpr *>(arg)->items)
                arrays[i].push_back(item->eval(rt));
        } else if (p.byRef) {
            ptrs[i] = bindVarArgument(rt, arg, p.type, &values[i], &temps[i]);
            anyTemp = anyTemp || temps[i];
        } else {
            values[i] = arg->eval(rt);
            if (needsConversion(arg->type, p.type))
                values[i] = values[i].convertedTo(p.type);
        }
    }
    // The cache belongs to this node of the script, so the next call from the same place finds
    // what this one stored.
    ScriptCall call(ptrs, arrayPtrs, n, &siteCache, rt.host);
    native->function(call);
    // Reached only when the routine returns normally. After an error, a variable passed through a
    // temporary keeps its old value.
    if (anyTemp) {
        for (int i = 0; i < n; ++i) {
            if (temps[i])
                writeBack(rt, args[size_t(i)].get(), values[i]);
        }
    }
    const ScriptType rt_ = native->signature.result;
    // A host routine may leave a result of another type; the script still receives the declared
    // one.
    if (rt_ != ScriptType::Void && !call.result.hasType(rt_))
        return call.result.convertedTo(rt_);
    return std::move(call.result);
}

ScriptValue UserCallExpr::eval(Runtime &rt) const
{
    const Routine &r = *routine;
    const int n = int(r.slotTypes.size());
    // Two limits apply: the number of nested calls, and the machine stack, which deep expressions
    // can use up sooner. Addresses fall as that stack grows, hence the less-than.
    if (rt.depth >= MaxCallDepth || currentStackPosition() < rt.stackLimit)
        throw ScriptError(QStringLiteral("Stack overflow"));
    rt.step();
    // Reserved before the arguments are evaluated, so that in f(g(x)) the frame of g lies above
    // the one of f. The arguments still see the caller's variables, since rt.frame changes only in
    // invoke.
    const StackFrame stackFrame(*rt.stack, n);
    ScriptValue *frame = stackFrame.values();
    ScriptValue **refs = stackFrame.refs();

    const std::vector<ScriptParam> &params = r.signature.params;
    const int np = int(params.size());
    bool anyTemp = false;
    for (int i = 0; i < np; ++i) {
        const ScriptParam &p = params[size_t(i)];
        const Expr *arg = args[size_t(i)].get();
        if (p.byRef) {
            bool temp = false;
            refs[i] = bindVarArgument(rt, arg, p.type, &frame[i], &temp);
            // The slot goes unused when the caller's variable is bound directly; this drops what
            // an earlier call left there.
            if (!temp)
                frame[i] = ScriptValue();
            anyTemp = anyTemp || temp;
        } else {
            frame[i] = arg->eval(rt);
            if (needsConversion(arg->type, p.type))
                frame[i] = frame[i].convertedTo(p.type);
        }
    }
    // The slots after the parameters start from their type's default on each call, never from a
    // previous call's values.
    for (int j = np; j < n; ++j)
        frame[j] = ScriptValue::defaultOf(r.slotTypes[size_t(j)]);

    r.invoke(rt, frame, refs);

    if (anyTemp) {
        for (int i = 0; i < np; ++i) {
            // A reference to the routine's own slot marks a temporary, so no separate list of
            // flags is needed.
            if (params[size_t(i)].byRef && refs[i] == &frame[i])
                writeBack(rt, args[size_t(i)].get(), frame[i]);
        }
    }
    if (r.resultSlot >= 0)
        return std::move(frame[r.resultSlot]);
    return ScriptValue();
}

void Routine::invoke(Runtime &rt, ScriptValue *frame, ScriptValue **refs) const
{
    ScriptValue *const savedFrame = rt.frame;
    ScriptValue **const savedRefs = rt.refs;
    // Saved too, so that an error raised later in the caller is placed at the caller's statement.
    const Stmt *const savedCurrent = rt.current;
    auto restore = [&] {
        rt.frame = savedFrame;
        rt.refs = savedRefs;
        rt.current = savedCurrent;
        --rt.depth;
    };
    auto where = [&] {
        const Stmt *at = rt.current ? rt.current : body.get();
        return QStringLiteral("%1.%2:%3").arg(signature.name).arg(at->line).arg(at->column);
    };
    rt.frame = frame;
    rt.refs = refs;
    rt.current = body.get();
    ++rt.depth;
    try {
        // The handlers run from the most derived type to the most general; in another order a
        // located error would be wrapped again.
        body->exec(rt);
    } catch (const ScriptLocatedError &) {
        // The error already names the innermost routine, so outer calls pass it on unchanged.
        restore();
        throw;
    } catch (const ScriptError &e) {
        // The place must be read before restore() puts the caller's statement back.
        const QString at = where();
        restore();
        // The new exception is no longer a ScriptInterrupted, so the flag keeps the difference
        // between a stop and a failure.
        throw ScriptLocatedError(e.message(), at, dynamic_cast<const ScriptInterrupted *>(&e) != nullptr);
    } catch (const std::exception &e) {
        const QString at = where();
        restore();
        throw ScriptLocatedError(QString::fromUtf8(e.what()), at);
    }
    restore();
}

} // namespace zelmo::script
