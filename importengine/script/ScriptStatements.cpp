/*
 * Runs a script's statement tree: each exec works on the shared Runtime and answers with a Flow
 * that tells the enclosing statement how to go on. A block stops at the first Flow that is not
 * Normal and hands it up; loops absorb Break and pass Exit outwards.
 */
#include "importengine/script/ScriptAst.h"

namespace zelmo::script
{

Flow AssignStmt::exec(Runtime &rt) const
{
    ScriptValue v = value->eval(rt);
    // A value already of the target's kind skips the conversion, as does one for a Variant target,
    // since hasType accepts every kind there.
    if (convert && !v.hasType(target->type))
        v = v.convertedTo(target->type);
    target->assign(rt, std::move(v));
    return Flow::Normal;
}

Flow CallStmt::exec(Runtime &rt) const
{
    call->eval(rt);
    return Flow::Normal;
}

Flow BlockStmt::exec(Runtime &rt) const
{
    for (const StmtPtr &s : body) {
        const Flow f = run(s.get(), rt);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

Flow IfStmt::exec(Runtime &rt) const
{
    if (cond->eval(rt).toBool())
        return thenPart ? run(thenPart.get(), rt) : Flow::Normal;
    return elsePart ? run(elsePart.get(), rt) : Flow::Normal;
}

Flow WhileStmt::exec(Runtime &rt) const
{
    while (cond->eval(rt).toBool()) {
        rt.step();
        const Flow f = run(body.get(), rt);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        // Puts the loop back as the current statement before its condition is evaluated again.
        rt.current = this;
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Runtime &rt) const
{
    do {
        rt.step();
        const Flow f = body->exec(rt);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        rt.current = this;
    } while (!cond->eval(rt).toBool());
    return Flow::Normal;
}

Flow ForStmt::exec(Runtime &rt) const
{
    const qint64 a = from->eval(rt).toInt();
    const qint64 b = to->eval(rt).toInt();
    if (down ? a < b : a > b)
        return Flow::Normal;
    // The count lives in i, so a body that assigns the loop variable does not change the number of
    // passes. The end test comes before the step, so a bound at the Int64 limit cannot overflow i.
    for (qint64 i = a;; down ? --i : ++i) {
        rt.step();
        var->assign(rt, ScriptValue::fromInt(i));
        const Flow f = run(body.get(), rt);
        if (f == Flow::Break)
            break;
        if (f == Flow::Exit)
            return f;
        rt.current = this;
        if (i == b)
            break;
    }
    return Flow::Normal;
}

Flow CaseStmt::exec(Runtime &rt) const
{
    const ScriptValue v = selector->eval(rt);
    for (const Branch &branch : branches) {
        for (const Range &r : branch.labels) {
            // An Empty high marks a single label. A range includes both ends, so 3..5 hits 3 and
            // 5.
            const bool hit = r.high.kind == ScriptValue::Kind::Empty
                                 ? compareValues(Op::Eq, v, r.low)
                                 : compareValues(Op::Ge, v, r.low) && compareValues(Op::Le, v, r.high);
            if (hit)
                return run(branch.body.get(), rt);
        }
    }
    return elsePart ? run(elsePart.get(), rt) : Flow::Normal;
}

} // namespace zelmo::script
