#pragma once

#include "importengine/script/ScriptEnvironment.h"
#include "importengine/script/ScriptErrors.h"
#include "importengine/script/ScriptValue.h"

#include <functional>
#include <memory>
#include <vector>

namespace zelmo::script
{

class Stmt;
struct Routine;

// The value stack shared by the scripts of one thread: frames of routine
// calls take consecutive frame, so a call allocates nothing.
struct ValueStack {
    static constexpr int Capacity = 1 << 15;
    std::unique_ptr<ScriptValue[]> values{new ScriptValue[Capacity]};
    std::unique_ptr<ScriptValue *[]> refs { new ScriptValue *[Capacity] };
    int top = 0;
};

// State of one script run.
struct Runtime {
    ScriptValue *globals = nullptr;
    ScriptValue *frame = nullptr;  // the current frame's parameters and locals
    ScriptValue **refs = nullptr;  // addresses behind the current frame's var parameters
    const Stmt *current = nullptr; // the statement the current frame is executing
    ValueStack *stack = nullptr;
    int depth = 0;
    void *host = nullptr; // the host's context of this run (ScriptCall::host)
    // Below this stack address a routine call fails with "Stack overflow".
    const char *stackLimit = nullptr;
    // Asked every stepMask + 1 steps; true stops the run.
    const std::function<bool()> *shouldStop = nullptr;
    unsigned stepMask = 0x3FFF;
    unsigned steps = 0;

    // Called on every turn of a loop and every routine call, so that a
    // script that loops or recurses for ever can be interrupted.
    void step()
    {
        if (shouldStop && (++steps & stepMask) == 0 && (*shouldStop)())
            throw ScriptInterrupted();
    }
};

// ---- Expressions ----------------------------------------------------------

class Expr
{
public:
    Expr(ScriptType t, int line, int column) : type(t), line(line), column(column) {}
    virtual ~Expr() = default;
    virtual ScriptValue eval(Runtime &rt) const = 0;
    virtual bool isLiteral() const { return false; }

    ScriptType type;
    int line;
    int column;
    int treeDepth = 1; // bounded by the parser so evaluation cannot exhaust the stack
};
using ExprPtr = std::unique_ptr<Expr>;

// Something a value can be stored in.
class LValueExpr : public Expr
{
public:
    using Expr::Expr;
    // `v` already has this expression's type.
    virtual void assign(Runtime &rt, ScriptValue v) const = 0;
    // The storage itself, when the value lives in the script (not in the host).
    virtual ScriptValue *address(Runtime &rt) const { return nullptr; }
};

class LiteralExpr : public Expr
{
public:
    LiteralExpr(ScriptValue v, ScriptType t, int line, int column)
        : Expr(t, line, column), value(std::move(v))
    {
    }
    ScriptValue eval(Runtime &) const override { return value; }
    bool isLiteral() const override { return true; }
    ScriptValue value;
};

class GlobalVarExpr : public LValueExpr
{
public:
    GlobalVarExpr(int slot, ScriptType t, int line, int column) : LValueExpr(t, line, column), slot(slot) {}
    ScriptValue eval(Runtime &rt) const override { return rt.globals[slot]; }
    void assign(Runtime &rt, ScriptValue v) const override { rt.globals[slot] = std::move(v); }
    ScriptValue *address(Runtime &rt) const override { return &rt.globals[slot]; }
    int slot;
};

class LocalVarExpr : public LValueExpr
{
public:
    LocalVarExpr(int slot, ScriptType t, int line, int column) : LValueExpr(t, line, column), slot(slot) {}
    ScriptValue eval(Runtime &rt) const override { return rt.frame[slot]; }
    void assign(Runtime &rt, ScriptValue v) const override { rt.frame[slot] = std::move(v); }
    ScriptValue *address(Runtime &rt) const override { return &rt.frame[slot]; }
    int slot;
};

class RefParamExpr : public LValueExpr
{
public:
    RefParamExpr(int slot, ScriptType t, int line, int column) : LValueExpr(t, line, column), slot(slot) {}
    ScriptValue eval(Runtime &rt) const override { return *rt.refs[slot]; }
    void assign(Runtime &rt, ScriptValue v) const override { *rt.refs[slot] = std::move(v); }
    ScriptValue *address(Runtime &rt) const override { return rt.refs[slot]; }
    int slot;
};

class HostVarExpr : public LValueExpr
{
public:
    HostVarExpr(const HostVariable *var, int line, int column) : LValueExpr(var->type, line, column), var(var)
    {
    }
    ScriptValue eval(Runtime &rt) const override;
    void assign(Runtime &rt, ScriptValue v) const override;
    const HostVariable *var;
};

// s[i]: the i-th character (from 1) of a text.
class StringIndexExpr : public LValueExpr
{
public:
    StringIndexExpr(ExprPtr base, ExprPtr index, int line, int column)
        : LValueExpr(ScriptType::String, line, column), base(std::move(base)), index(std::move(index))
    {
    }
    ScriptValue eval(Runtime &rt) const override;
    void assign(Runtime &rt, ScriptValue v) const override;
    ExprPtr base;
    ExprPtr index;
};

enum class Op { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Le, Gt, Ge, Neg, Not };

class UnaryExpr : public Expr
{
public:
    UnaryExpr(Op op, ExprPtr operand, ScriptType t, int line, int column)
        : Expr(t, line, column), op(op), operand(std::move(operand))
    {
    }
    ScriptValue eval(Runtime &rt) const override;
    Op op;
    ExprPtr operand;
};

class BinaryExpr : public Expr
{
public:
    BinaryExpr(Op op, ExprPtr l, ExprPtr r, ScriptType t, int line, int column)
        : Expr(t, line, column), op(op), left(std::move(l)), right(std::move(r))
    {
    }
    ScriptValue eval(Runtime &rt) const override;
    Op op;
    ExprPtr left;
    ExprPtr right;
};

// "and" / "or": the right side is evaluated only when the left side does not
// decide (for Booleans; on integers they are bitwise).
class LogicalExpr : public BinaryExpr
{
public:
    using BinaryExpr::BinaryExpr;
    ScriptValue eval(Runtime &rt) const override;
};

// [a, b, c] handed to an "array of const" parameter.
class ArrayExpr : public Expr
{
public:
    ArrayExpr(std::vector<ExprPtr> items, int line, int column)
        : Expr(ScriptType::ArrayOfConst, line, column), items(std::move(items))
    {
    }
    ScriptValue eval(Runtime &) const override { return ScriptValue(); }
    std::vector<ExprPtr> items;
};

class UserCallExpr : public Expr
{
public:
    UserCallExpr(const Routine *routine, std::vector<ExprPtr> args, ScriptType t, int line, int column)
        : Expr(t, line, column), routine(routine), args(std::move(args))
    {
    }
    ScriptValue eval(Runtime &rt) const override;
    const Routine *routine;
    std::vector<ExprPtr> args;
};

class NativeCallExpr : public Expr
{
public:
    static constexpr int MaxArgs = 16;
    NativeCallExpr(const NativeRoutine *native, std::vector<ExprPtr> args, int line, int column)
        : Expr(native->signature.result, line, column), native(native), args(std::move(args))
    {
    }
    ScriptValue eval(Runtime &rt) const override;
    const NativeRoutine *native;
    std::vector<ExprPtr> args;
    mutable std::shared_ptr<void> siteCache;
};

// ---- Statements -----------------------------------------------------------

enum class Flow { Normal, Break, Continue, Exit };

class Stmt
{
public:
    Stmt(int line, int column) : line(line), column(column) {}
    virtual ~Stmt() = default;
    virtual Flow exec(Runtime &rt) const = 0;
    int line;
    int column;
};
using StmtPtr = std::unique_ptr<Stmt>;

inline Flow run(const Stmt *s, Runtime &rt)
{
    rt.current = s;
    return s->exec(rt);
}

class AssignStmt : public Stmt
{
public:
    AssignStmt(std::unique_ptr<LValueExpr> target, ExprPtr value, int line, int column)
        : Stmt(line, column), target(std::move(target)), value(std::move(value)),
          convert(this->target->type != this->value->type && this->target->type != ScriptType::Variant)
    {
    }
    Flow exec(Runtime &rt) const override;
    std::unique_ptr<LValueExpr> target;
    ExprPtr value;
    bool convert;
};

class CallStmt : public Stmt
{
public:
    CallStmt(ExprPtr call, int line, int column) : Stmt(line, column), call(std::move(call)) {}
    Flow exec(Runtime &rt) const override;
    ExprPtr call;
};

class BlockStmt : public Stmt
{
public:
    using Stmt::Stmt;
    Flow exec(Runtime &rt) const override;
    std::vector<StmtPtr> body;
};

class IfStmt : public Stmt
{
public:
    using Stmt::Stmt;
    Flow exec(Runtime &rt) const override;
    ExprPtr cond;
    StmtPtr thenPart;
    StmtPtr elsePart;
};

class WhileStmt : public Stmt
{
public:
    using Stmt::Stmt;
    Flow exec(Runtime &rt) const override;
    ExprPtr cond;
    StmtPtr body;
};

class RepeatStmt : public Stmt
{
public:
    using Stmt::Stmt;
    Flow exec(Runtime &rt) const override;
    BlockStmt *bodyBlock() const { return body.get(); }
    std::unique_ptr<BlockStmt> body;
    ExprPtr cond;
};

class ForStmt : public Stmt
{
public:
    using Stmt::Stmt;
    Flow exec(Runtime &rt) const override;
    std::unique_ptr<LValueExpr> var;
    ExprPtr from;
    ExprPtr to;
    bool down = false;
    StmtPtr body;
};

class CaseStmt : public Stmt
{
public:
    struct Range {
        ScriptValue low;
        ScriptValue high;
    };
    struct Branch {
        std::vector<Range> labels;
        StmtPtr body;
    };
    using Stmt::Stmt;
    Flow exec(Runtime &rt) const override;
    ExprPtr selector;
    std::vector<Branch> branches;
    StmtPtr elsePart;
};

class FlowStmt : public Stmt
{
public:
    FlowStmt(Flow flow, int line, int column) : Stmt(line, column), flow(flow) {}
    Flow exec(Runtime &) const override { return flow; }
    Flow flow;
};

// ---- Routines -------------------------------------------------------------

// A procedure or function declared by the script, or the main block.
struct Routine {
    ScriptSignature signature;
    // Type of every frame slot: the parameters, the locals, then the result.
    std::vector<ScriptType> slotTypes;
    int resultSlot = -1;
    std::unique_ptr<BlockStmt> body;

    // Runs the body in a new frame whose parameters the caller has filled.
    // Errors leave with their place added ("... at name.line:column").
    void invoke(Runtime &rt, ScriptValue *frame, ScriptValue **refs) const;
};

// Applies a binary operator to two values at run time (also for folding constants).
ScriptValue applyBinary(Op op, const ScriptValue &a, const ScriptValue &b);
ScriptValue applyUnary(Op op, const ScriptValue &a);
bool compareValues(Op op, const ScriptValue &a, const ScriptValue &b);

} // namespace zelmo::script
