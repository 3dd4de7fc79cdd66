/*
 * Registers the text, number and Variant routines that scripts can call, along with the flag
 * constants for StringReplace. Each routine pairs a heading in Pascal syntax with a lambda that
 * reads its arguments from the ScriptCall by position and leaves its answer in c.result or, for a
 * var parameter, writes it through c.ref. Text positions count from 1 in scripts and from 0 in
 * QString, so the routines shift by one in between. Arguments that StrToInt, StrToFloat, Chr or
 * Ord cannot take end in a ScriptError.
 */
#include "appcore/core/NumberText.h"
#include "importengine/script/ScriptErrors.h"
#include "importengine/script/ScriptLibrary.h"

#include <cmath>

namespace zelmo::script
{

namespace
{

// The flags are separate bits, so StringReplace can OR a list of them into one number.
constexpr qint64 ReplaceAll = 1;
constexpr qint64 IgnoreCase = 2;

// Surrounding blanks are ignored and a leading $ means hexadecimal, so ' $1F ' gives 31. Text that
// is no number, or does not fit in 64 bits, returns false; out is then overwritten all the same,
// so callers must look at the result first.
bool parseInteger(const QString &text, qint64 *out)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        *out = t.mid(1).toLongLong(&ok, 16);
    else
        *out = t.toLongLong(&ok, 10);
    return ok;
}

// Unlike parseInteger, this leaves out untouched when the text is not a number.
bool parseFloat(const QString &text, double *out)
{
    const std::optional<double> v = numbertext::toDouble(text);
    if (v)
        *out = *v;
    return v.has_value();
}

// Delphi trims every character up to the blank, control characters included.
bool isTrimmed(QChar c)
{
    return c.unicode() <= 32;
}

// Converting a double outside the Int64 range is undefined in C++, so the value is tested first.
// The limit 9.2e18 lies a little below 2^63, about 9.223e18; NaN and the infinities are refused as
// well.
qint64 checkedInt(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        throw ScriptError(QStringLiteral("Invalid floating point operation"));
    return qint64(v);
}

} // namespace

// Argument numbers in the lambdas follow the order of the parameters in the heading, starting at
// 0. Whoever reorders or adds parameters in a heading must renumber the calls to c.arg, c.integer,
// c.string, c.real, c.array and c.ref to match.
void addTextAndNumberLibrary(ScriptEnvironment &env)
{
    env.addConstant(QStringLiteral("rfReplaceAll"), ScriptValue::fromInt(ReplaceAll));
    env.addConstant(QStringLiteral("rfIgnoreCase"), ScriptValue::fromInt(IgnoreCase));

    env.addRoutine(QStringLiteral("function IntToStr(Value: Integer): String;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromString(QString::number(c.integer(0))); });
    env.addRoutine(QStringLiteral("function StrToInt(const S: String): Integer;"), [](ScriptCall &c) {
        qint64 v = 0;
        if (!parseInteger(c.string(0), &v))
            throw ScriptError(QStringLiteral("'%1' is not a valid integer value").arg(c.string(0)));
        c.result = ScriptValue::fromInt(v);
    });
    env.addRoutine(QStringLiteral("function StrToIntDef(const S: String; Default: Integer): Integer;"),
                   [](ScriptCall &c) {
                       qint64 v = 0;
                       // The default is read only when parsing fails.
                       c.result = ScriptValue::fromInt(parseInteger(c.string(0), &v) ? v : c.integer(1));
                   });
    env.addRoutine(QStringLiteral("function FloatToStr(Value: Double): String;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromString(floatToText(c.real(0))); });
    env.addRoutine(QStringLiteral("function StrToFloat(const S: String): Double;"), [](ScriptCall &c) {
        double v = 0;
        if (!parseFloat(c.string(0), &v))
            throw ScriptError(QStringLiteral("'%1' is not a valid floating point value").arg(c.string(0)));
        c.result = ScriptValue::fromDouble(v);
    });
    env.addRoutine(QStringLiteral("function StrToFloatDef(const S: String; Default: Double): Double;"),
                   [](ScriptCall &c) {
                       double v = 0;
                       c.result = ScriptValue::fromDouble(parseFloat(c.string(0), &v) ? v : c.real(1));
                   });
    env.addRoutine(
        QStringLiteral("function Copy(const S: String; Index, Count: Integer): String;"), [](ScriptCall &c) {
            const QString &s = c.arg(0).s;
            // An index below 1 counts as 1 and does not shorten the count: Copy('Hello', 0, 2)
            // gives 'He'.
            qint64 index = std::max<qint64>(c.integer(1), 1);
            const qint64 count = c.integer(2);
            if (index > s.size() || count <= 0) {
                c.result = ScriptValue::fromString(QString());
                return;
            }
            // Capping the count at the text's size keeps a huge Int64 count in range for mid,
            // which itself stops at the end of the text. Copy('Hello', 2, 3) becomes mid(1, 3),
            // 'ell'.
            c.result = ScriptValue::fromString(s.mid(index - 1, std::min<qint64>(count, s.size())));
        });
    env.addRoutine(QStringLiteral("function Pos(const SubStr, S: String): Integer;"), [](ScriptCall &c) {
        const QString &sub = c.arg(0).s;
        // indexOf answers -1 when nothing is found, so adding 1 gives both the 1-based position
        // and the 0 for no match: Pos('l', 'Hello') is 3. An empty SubStr is handled apart because
        // indexOf would find it at 0 and the result would be 1.
        c.result = ScriptValue::fromInt(sub.isEmpty() ? 0 : c.arg(1).s.indexOf(sub) + 1);
    });
    // The length counts UTF-16 units, so a character outside the basic plane counts as two.
    env.addRoutine(QStringLiteral("function Length(const S: String): Integer;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromInt(c.arg(0).s.size()); });
    env.addRoutine(QStringLiteral("function Trim(const S: String): String;"), [](ScriptCall &c) {
        const QString &s = c.arg(0).s;
        int a = 0, b = int(s.size());
        while (a < b && isTrimmed(s.at(a)))
            ++a;
        // The bound is a, not 0: in a text made up only of blanks the first loop has already moved
        // a to the end, and b must not pass below it or the length b - a would be negative.
        while (b > a && isTrimmed(s.at(b - 1)))
            --b;
        c.result = ScriptValue::fromString(s.mid(a, b - a));
    });
    env.addRoutine(QStringLiteral("function TrimLeft(const S: String): String;"), [](ScriptCall &c) {
        const QString &s = c.arg(0).s;
        int a = 0;
        while (a < s.size() && isTrimmed(s.at(a)))
            ++a;
        c.result = ScriptValue::fromString(s.mid(a));
    });
    env.addRoutine(QStringLiteral("function TrimRight(const S: String): String;"), [](ScriptCall &c) {
        const QString &s = c.arg(0).s;
        int b = int(s.size());
        while (b > 0 && isTrimmed(s.at(b - 1)))
            --b;
        c.result = ScriptValue::fromString(s.left(b));
    });
    env.addRoutine(QStringLiteral("function UpperCase(const S: String): String;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromString(c.arg(0).s.toUpper()); });
    env.addRoutine(QStringLiteral("function LowerCase(const S: String): String;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromString(c.arg(0).s.toLower()); });
    env.addRoutine(QStringLiteral("function Chr(X: Integer): Char;"), [](ScriptCall &c) {
        const qint64 x = c.integer(0);
        // A Char here is one UTF-16 unit, hence the upper limit of 0xFFFF.
        if (x < 0 || x > 0xFFFF)
            throw ScriptError(QStringLiteral("Range check error"));
        c.result = ScriptValue::fromString(QString(QChar(char16_t(x))));
    });
    env.addRoutine(QStringLiteral("function Ord(X: Variant): Integer;"), [](ScriptCall &c) {
        const ScriptValue &v = c.arg(0);
        if (v.kind == ScriptValue::Kind::String) {
            // The single character is again one UTF-16 unit, so Ord undoes Chr: Ord(Chr(65)) is
            // 65. A character stored as a surrogate pair has size 2 and is refused.
            if (v.s.size() != 1)
                throw ScriptError(QStringLiteral("Ord needs a single character"));
            c.result = ScriptValue::fromInt(v.s.at(0).unicode());
        } else if (v.kind == ScriptValue::Kind::Boolean || v.kind == ScriptValue::Kind::Integer) {
            c.result = ScriptValue::fromInt(v.toInt());
        } else {
            throw ScriptError(QStringLiteral("Ord needs a character, an integer or a Boolean"));
        }
    });
    // Round(2.5) is 2 and Round(3.5) is 4.
    env.addRoutine(QStringLiteral("function Round(X: Double): Int64;"), [](ScriptCall &c) {
        // Half to even, as Delphi's Round.
        c.result = ScriptValue::fromInt(checkedInt(std::nearbyint(c.real(0))));
    });
    // Cuts towards zero, so Trunc(-2.7) is -2.
    env.addRoutine(QStringLiteral("function Trunc(X: Double): Int64;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromInt(checkedInt(std::trunc(c.real(0)))); });
    // Cuts like Trunc but stays a Double, so no Int64 range check is needed.
    env.addRoutine(QStringLiteral("function Int(X: Double): Double;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromDouble(std::trunc(c.real(0))); });
    // The fraction keeps the sign of X: Frac(-2.75) is -2.75 - (-2) = -0.75.
    env.addRoutine(QStringLiteral("function Frac(X: Double): Double;"), [](ScriptCall &c) {
        const double x = c.real(0);
        c.result = ScriptValue::fromDouble(x - std::trunc(x));
    });
    env.addRoutine(QStringLiteral("function Abs(X: Variant): Variant;"), [](ScriptCall &c) {
        const ScriptValue &v = c.arg(0);
        // An Integer stays an Integer. The negation goes through quint64 because negating the
        // lowest Int64 as a signed number would be undefined. Null and Empty come back unchanged,
        // and other kinds turn into a Double, so Abs('-3') is the Double 3.
        if (v.kind == ScriptValue::Kind::Integer)
            c.result = ScriptValue::fromInt(v.i < 0 ? qint64(0 - quint64(v.i)) : v.i);
        else if (v.isNullOrEmpty())
            c.result = v;
        else
            c.result = ScriptValue::fromDouble(std::fabs(v.toDouble()));
    });
    env.addRoutine(QStringLiteral("procedure Inc(var X: Integer; N: Integer = 1);"), [](ScriptCall &c) {
        // Adding as quint64 makes a sum past the Int64 limit wrap around instead of being
        // undefined signed overflow. Dec subtracts in the same way.
        c.ref(0) = ScriptValue::fromInt(qint64(quint64(c.arg(0).i) + quint64(c.integer(1))));
    });
    env.addRoutine(QStringLiteral("procedure Dec(var X: Integer; N: Integer = 1);"), [](ScriptCall &c) {
        c.ref(0) = ScriptValue::fromInt(qint64(quint64(c.arg(0).i) - quint64(c.integer(1))));
    });
    env.addRoutine(QStringLiteral("procedure Delete(var S: String; Index, Count: Integer);"),
                   [](ScriptCall &c) {
                       QString s = c.arg(0).s;
                       const qint64 index = c.integer(1), count = c.integer(2);
                       // An index outside the text or a count below 1 leaves S as it was. The
                       // count is capped at the size so that it fits the cast to int; remove stops
                       // at the end of the text. Delete on 'Hello' with 2, 3 leaves 'Ho'.
                       if (index >= 1 && index <= s.size() && count > 0)
                           s.remove(int(index - 1), int(std::min<qint64>(count, s.size())));
                       c.ref(0) = ScriptValue::fromString(std::move(s));
                   });
    env.addRoutine(QStringLiteral("procedure Insert(const Source: String; var S: String; Index: Integer);"),
                   [](ScriptCall &c) {
                       QString s = c.arg(1).s;
                       // The check comes before the insertion, so a result that would be too long
                       // throws before it is built and S keeps its old value.
                       checkScriptTextLength(qint64(s.size()) + c.arg(0).s.size());
                       // Positions outside the text are moved to the nearest end: 0 inserts at the
                       // front and anything past size + 1 appends. Inserting 'XY' into 'abc' at 2
                       // gives 'aXYbc'.
                       const qint64 index = std::clamp<qint64>(c.integer(2), 1, s.size() + 1);
                       s.insert(int(index - 1), c.arg(0).s);
                       c.ref(1) = ScriptValue::fromString(std::move(s));
                   });
    // Null and Empty are separate kinds, so at most one of VarIsNull and VarIsEmpty is true for a
    // value. VarToStr turns both into an empty text.
    env.addRoutine(QStringLiteral("function VarIsNull(const V: Variant): Boolean;"), [](ScriptCall &c) {
        c.result = ScriptValue::fromBool(c.arg(0).kind == ScriptValue::Kind::Null);
    });
    env.addRoutine(QStringLiteral("function VarIsEmpty(const V: Variant): Boolean;"), [](ScriptCall &c) {
        c.result = ScriptValue::fromBool(c.arg(0).kind == ScriptValue::Kind::Empty);
    });
    env.addRoutine(QStringLiteral("function VarToStr(const V: Variant): String;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromString(c.arg(0).toString()); });
    env.addRoutine(
        QStringLiteral("function Format(const Fmt: String; Args: array of const): String;"),
        [](ScriptCall &c) { c.result = ScriptValue::fromString(formatText(c.string(0), c.array(1))); });
    env.addRoutine(QStringLiteral("function StringReplace(const S, OldPattern, NewPattern: String; Flags: "
                                  "array of const): String;"),
                   [](ScriptCall &c) {
                       qint64 flags = 0;
                       // [rfReplaceAll, rfIgnoreCase] becomes 1 | 2 = 3. An empty list leaves 0:
                       // first match only, case respected.
                       for (const ScriptValue &f : c.array(3))
                           flags |= f.toInt();
                       QString s = c.arg(0).s;
                       const QString &from = c.arg(1).s;
                       const QString &to = c.arg(2).s;
                       const Qt::CaseSensitivity cs =
                           (flags & IgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                       // An empty pattern matches at every position, so it is left out and S comes
                       // back unchanged.
                       if (!from.isEmpty()) {
                           if (flags & ReplaceAll) {
                               s.replace(from, to, cs);
                           } else {
                               // Only the first match is replaced, found with the same case rule.
                               // Replacing 'A' by 'b' in 'aAa' with rfIgnoreCase alone gives
                               // 'bAa'; with rfReplaceAll added it gives 'bbb'.
                               const int at = int(s.indexOf(from, 0, cs));
                               if (at >= 0)
                                   s.replace(at, int(from.size()), to);
                           }
                       }
                       c.result = ScriptValue::fromString(std::move(s));
                   });
}

} // namespace zelmo::script
