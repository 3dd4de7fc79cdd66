/*
 * Applies the script's unary and binary operators to values whose kinds are known only at run
 * time. applyBinary settles comparisons, Null, logic and text joining in that order and hands the
 * rest to arithmetic, which can therefore count on getting neither Null nor Boolean. Integer sums,
 * differences and products are computed through unsigned, so that overflow wraps around instead of
 * being undefined. Kinds that do not suit the operator, and divisions by zero, throw ScriptError.
 */
#include "importengine/script/ScriptAst.h"
#include "importengine/script/ScriptErrors.h"

#include <cmath>

namespace zelmo::script
{

using Kind = ScriptValue::Kind;

namespace
{

[[noreturn]] void invalidOperation()
{
    throw ScriptError(QStringLiteral("Invalid variant operation"));
}

[[noreturn]] void divisionByZero()
{
    throw ScriptError(QStringLiteral("Division by zero"));
}

bool bothInt(const ScriptValue &a, const ScriptValue &b)
{
    return (a.kind == Kind::Integer || a.kind == Kind::Boolean || a.kind == Kind::Empty) &&
           (b.kind == Kind::Integer || b.kind == Kind::Boolean || b.kind == Kind::Empty);
}

// A text taking part in arithmetic is read as a number, as variants do.
bool textIsInteger(const ScriptValue &v, qint64 *out)
{
    if (v.kind != Kind::String)
        return false;
    bool ok = false;
    *out = v.s.trimmed().toLongLong(&ok);
    return ok;
}

ScriptValue arithmetic(Op op, const ScriptValue &a, const ScriptValue &b)
{
    qint64 ia = 0, ib = 0;
    // Empty counts as 0, and a text that holds a whole number counts as one: "7" * 2 gives the
    // Integer 14, while "1.5" * 2 goes on to the double path. textIsInteger fills ia itself.
    const bool intA = a.kind == Kind::Integer || a.kind == Kind::Empty || textIsInteger(a, &ia);
    const bool intB = b.kind == Kind::Integer || b.kind == Kind::Empty || textIsInteger(b, &ib);
    if (a.kind == Kind::Integer)
        ia = a.i;
    if (b.kind == Kind::Integer)
        ib = b.i;
    if (op == Op::IntDiv || op == Op::Mod || op == Op::Shl || op == Op::Shr) {
        if (!intA || !intB)
            invalidOperation();
        switch (op) {
        case Op::IntDiv:
            if (ib == 0)
                divisionByZero();
            // Negated through unsigned, as + and - do: the lowest integer
            // divided by -1 wraps to itself.
            return ScriptValue::fromInt(ib == -1 ? qint64(0 - quint64(ia)) : ia / ib);
        case Op::Mod:
            if (ib == 0)
                divisionByZero();
            // The lowest integer modulo -1 overflows in C++, so 0, which is right for any
            // dividend, is given without dividing.
            return ScriptValue::fromInt(ib == -1 ? 0 : ia % ib);
        case Op::Shl:
            return ScriptValue::fromInt(ib < 0 || ib > 63 ? 0 : qint64(quint64(ia) << ib));
        default:
            // Shift counts outside 0 to 63 are undefined in C++ and give 0 here. The right shift
            // is unsigned, so -1 shr 1 is 9223372036854775807.
            return ScriptValue::fromInt(ib < 0 || ib > 63 ? 0 : qint64(quint64(ia) >> ib));
        }
    }
    // The "/" operator is kept out, so 6 / 3 gives a Float even for two whole numbers.
    if (intA && intB && op != Op::Div) {
        switch (op) {
        case Op::Add:
            return ScriptValue::fromInt(qint64(quint64(ia) + quint64(ib)));
        case Op::Sub:
            return ScriptValue::fromInt(qint64(quint64(ia) - quint64(ib)));
        default:
            return ScriptValue::fromInt(qint64(quint64(ia) * quint64(ib)));
        }
    }
    const double da = a.toDouble(), db = b.toDouble();
    double r = 0;
    switch (op) {
    case Op::Add:
        r = da + db;
        break;
    case Op::Sub:
        r = da - db;
        break;
    case Op::Mul:
        r = da * db;
        break;
    default:
        if (db == 0)
            divisionByZero();
        r = da / db;
        break;
    }
    // A date moved by a number of days stays a date.
    const bool dateA = a.kind == Kind::DateTime, dateB = b.kind == Kind::DateTime;
    // Two dates subtracted or added give a plain number.
    if ((op == Op::Add && (dateA != dateB)) || (op == Op::Sub && dateA && !dateB))
        return ScriptValue::fromDateTime(r);
    return ScriptValue::fromDouble(r);
}

int compareOrdered(const ScriptValue &a, const ScriptValue &b)
{
    if (a.kind == Kind::String && b.kind == Kind::String)
        return a.s.compare(b.s);
    // Empty equals an empty text and sorts before any other.
    if (a.kind == Kind::String && b.kind == Kind::Empty)
        return a.s.isEmpty() ? 0 : 1;
    if (b.kind == Kind::String && a.kind == Kind::Empty)
        return b.s.isEmpty() ? 0 : -1;
    // Compared as integers because doubles lose digits above 2^53: 9007199254740993 and
    // 9007199254740992 would look equal.
    if (a.kind == Kind::Integer && b.kind == Kind::Integer)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    if (a.kind == Kind::Boolean && b.kind == Kind::Boolean)
        return int(a.b) - int(b.b);
    const double da = a.toDouble(), db = b.toDouble();
    return da < db ? -1 : (da > db ? 1 : 0);
}

} // namespace

bool compareValues(Op op, const ScriptValue &a, const ScriptValue &b)
{
    // Null equals only Null and is neither below nor above anything.
    if (a.kind == Kind::Null || b.kind == Kind::Null) {
        // So Null = Null is true while Null <= Null is false.
        const bool same = a.kind == b.kind;
        if (op == Op::Eq)
            return same;
        if (op == Op::Ne)
            return !same;
        return false;
    }
    const int c = compareOrdered(a, b);
    switch (op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Le:
        return c <= 0;
    case Op::Gt:
        return c > 0;
    default:
        return c >= 0;
    }
}

ScriptValue applyBinary(Op op, const ScriptValue &a, const ScriptValue &b)
{
    switch (op) {
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
        return ScriptValue::fromBool(compareValues(op, a, b));
    default:
        break;
    }
    // A short cut for two Integers that gives the same result as arithmetic without going through
    // the checks below.
    if (op == Op::Add && a.kind == Kind::Integer && b.kind == Kind::Integer)
        return ScriptValue::fromInt(qint64(quint64(a.i) + quint64(b.i)));
    // Comparisons are already done, as they answer with a Boolean even for Null. Any other
    // operator gives Null back, "and" and "or" included.
    if (a.kind == Kind::Null || b.kind == Kind::Null)
        return ScriptValue::null();
    if (op == Op::And || op == Op::Or || op == Op::Xor) {
        // One Boolean makes the operation logical, with the other side read through toBool.
        // Without one it works bit by bit: 6 and 3 is 2.
        if (a.kind == Kind::Boolean || b.kind == Kind::Boolean) {
            const bool x = a.toBool(), y = b.toBool();
            return ScriptValue::fromBool(op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y));
        }
        if (!bothInt(a, b))
            invalidOperation();
        const qint64 x = a.toInt(), y = b.toInt();
        return ScriptValue::fromInt(op == Op::And ? (x & y) : op == Op::Or ? (x | y) : (x ^ y));
    }
    // Joining needs a text on one side and a text or Empty on the other. "5" + 3 does not qualify,
    // reaches arithmetic and gives 8.
    if (op == Op::Add && (a.kind == Kind::String || b.kind == Kind::String) &&
        (a.kind == Kind::String || a.kind == Kind::Empty) &&
        (b.kind == Kind::String || b.kind == Kind::Empty)) {
        // The length is summed as qint64, so it cannot overflow, and checked before the joined
        // text is built.
        checkScriptTextLength(qint64(a.s.size()) + b.s.size());
        return ScriptValue::fromString(a.s + b.s);
    }
    if (a.kind == Kind::Boolean || b.kind == Kind::Boolean)
        invalidOperation();
    return arithmetic(op, a, b);
}

ScriptValue applyUnary(Op op, const ScriptValue &a)
{
    if (a.kind == Kind::Null)
        return a;
    if (op == Op::Not) {
        if (a.kind == Kind::Boolean)
            return ScriptValue::fromBool(!a.b);
        // Flips the bits, so not 5 is -6.
        if (a.kind == Kind::Integer)
            return ScriptValue::fromInt(~a.i);
        invalidOperation();
    }
    switch (a.kind) {
    case Kind::Integer:
        return ScriptValue::fromInt(qint64(0 - quint64(a.i)));
    case Kind::Empty:
        return ScriptValue::fromInt(0);
    case Kind::Float:
        return ScriptValue::fromDouble(-a.d);
    case Kind::DateTime:
        return ScriptValue::fromDateTime(-a.d);
    case Kind::String:
        // The result is a Float even for "5", unlike with the binary operators, which keep whole
        // numbers whole.
        return ScriptValue::fromDouble(-a.toDouble());
    default:
        invalidOperation();
    }
}

} // namespace zelmo::script
