#pragma once

#include "appcore/core/Variant.h"

#include <QString>

namespace zelmo::script
{

// The declared types a script knows. Char, Word, Int64 and the like are
// accepted as aliases of these (see ScriptTypes.cpp).
enum class ScriptType { Void, Integer, Double, String, Boolean, Variant, DateTime, ArrayOfConst };

QString scriptTypeName(ScriptType t);
bool isNumericType(ScriptType t);

// A value while a script runs. Kept small and flat because scripts run once
// per record on statements with millions of lines; converted to and from
// zelmo::Variant only where the host sees it.
// The longest text a script may build (64 million characters): a runaway
// concatenation ends the script rather than the program's memory.
constexpr qsizetype MaxScriptTextLength = qsizetype(1) << 26;
// Throws ScriptError("String too long") when a text of `length` may not be built.
void checkScriptTextLength(qint64 length);

struct ScriptValue {
    enum class Kind : unsigned char { Empty, Null, Boolean, Integer, Float, DateTime, String };

    Kind kind = Kind::Empty;
    union {
        qint64 i;
        double d;
        bool b;
    };
    QString s;

    ScriptValue() : i(0) {}
    static ScriptValue null()
    {
        ScriptValue v;
        v.kind = Kind::Null;
        return v;
    }
    static ScriptValue fromInt(qint64 x)
    {
        ScriptValue v;
        v.kind = Kind::Integer;
        v.i = x;
        return v;
    }
    static ScriptValue fromDouble(double x)
    {
        ScriptValue v;
        v.kind = Kind::Float;
        v.d = x;
        return v;
    }
    static ScriptValue fromDateTime(double x)
    {
        ScriptValue v;
        v.kind = Kind::DateTime;
        v.d = x;
        return v;
    }
    static ScriptValue fromBool(bool x)
    {
        ScriptValue v;
        v.kind = Kind::Boolean;
        v.b = x;
        return v;
    }
    static ScriptValue fromString(QString x)
    {
        ScriptValue v;
        v.kind = Kind::String;
        v.s = std::move(x);
        return v;
    }
    // The default value of a declared type: 0, 0.0, '', False, or Empty for a Variant.
    static ScriptValue defaultOf(ScriptType t);

    bool isNullOrEmpty() const { return kind == Kind::Null || kind == Kind::Empty; }
    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Float || kind == Kind::DateTime; }

    // Conversions used by the evaluator; a value that cannot be converted
    // raises a script runtime error. Null and Empty give 0, '' or False.
    qint64 toInt() const;
    double toDouble() const;
    bool toBool() const;
    QString toString() const;
    // The value as a variable of type `t` holds it.
    ScriptValue convertedTo(ScriptType t) const;
    // Whether the value is already held as a variable of type `t` holds it.
    bool hasType(ScriptType t) const;

    // The host's view. Null and Empty survive both ways.
    Variant toVariant() const;
    static ScriptValue fromVariant(const Variant &v);
};

QString kindName(ScriptValue::Kind k);
// A float as FloatToStr writes it: 15 significant digits, "." as separator.
QString floatToText(double v);

} // namespace zelmo::script
