/*
 * Looks up the expression functions by name and computes them on doubles. IndexOf turns a name
 * into a position in one table, and that number drives both TakesTwoArguments and Compute. Results
 * that could be NaN or infinite pass through Checked or Divide, which raise EssExpressionError
 * instead of letting such values run on through an expression.
 */
#include "importengine/expr/ExpressionFunctions.h"

#include "importengine/expr/SsExpEvalErrors.h"

#include <QStringList>

#include <cfenv>
#include <cmath>
#include <limits>

namespace zelmo::importengine::expressionfunctions
{

namespace
{

constexpr double RadToDegFactor = 57.29577951308232;
constexpr double DegToRadFactor = 0.017453292519943295;

// The table's order selects the computation; position 0 is empty.
const QStringList &names()
{
    // Positions are tied to the case numbers in Compute and to the range in TakesTwoArguments.
    // Inserting or moving a name shifts the functions after it, so a new one belongs at the end,
    // with a case of its own.
    static const QStringList list = {QString(),
                                     QStringLiteral("ArcCos"),
                                     QStringLiteral("ArcCosD"),
                                     QStringLiteral("ArcCosH"),
                                     QStringLiteral("ArcSin"),
                                     QStringLiteral("ArcSinD"),
                                     QStringLiteral("ArcSinH"),
                                     QStringLiteral("ArcTanH"),
                                     QStringLiteral("Cosecant"),
                                     QStringLiteral("CosH"),
                                     QStringLiteral("Cotan"),
                                     QStringLiteral("Log10"),
                                     QStringLiteral("Log2"),
                                     QStringLiteral("Ln"),
                                     QStringLiteral("Secant"),
                                     QStringLiteral("SinH"),
                                     QStringLiteral("GradToRad"),
                                     QStringLiteral("RadToGrad"),
                                     QStringLiteral("Ceil"),
                                     QStringLiteral("Floor"),
                                     QStringLiteral("Abs"),
                                     QStringLiteral("ArcTan"),
                                     QStringLiteral("ArcTanD"),
                                     QStringLiteral("Cos"),
                                     QStringLiteral("CosD"),
                                     QStringLiteral("Exp"),
                                     QStringLiteral("Frac"),
                                     QStringLiteral("Round"),
                                     QStringLiteral("Sin"),
                                     QStringLiteral("SinD"),
                                     QStringLiteral("Sqr"),
                                     QStringLiteral("Sqrt"),
                                     QStringLiteral("Tan"),
                                     QStringLiteral("TanD"),
                                     QStringLiteral("TanH"),
                                     QStringLiteral("Trunc"),
                                     QStringLiteral("DegToRad"),
                                     QStringLiteral("RadToDeg"),
                                     QStringLiteral("Min"),
                                     QStringLiteral("Max"),
                                     QStringLiteral("Power")};
    return list;
}

} // namespace

// The zero divisor is tested first because the division would give an infinity, which Checked
// reports as an overflow. So 5 / 0 is a division by zero, while 0 / 0 is an invalid operation;
// -0.0 counts as zero too.
double Divide(double a, double b)
{
    if (b == 0.0) {
        if (a == 0.0 || std::isnan(a))
            throw EssExpressionError(QStringLiteral("Invalid floating point operation"));
        throw EssExpressionError(QStringLiteral("Floating point division by zero"));
    }
    return Checked(a / b);
}

namespace
{

// Only checks the range; the value stays a double. NaN needs its own test because both comparisons
// are false for it.
double toInt32(double v)
{
    if (std::isnan(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EssExpressionError(QStringLiteral("Integer overflow"));
    return v;
}

} // namespace

// Tells the two failures apart by the result: the square root of -1 is NaN and so invalid, while
// Exp of 1000 is infinite and so an overflow. Ln of 0 gives minus infinity and is also reported as
// an overflow.
double Checked(double value)
{
    if (std::isnan(value))
        throw EssExpressionError(QStringLiteral("Invalid floating point operation"));
    if (std::isinf(value))
        throw EssExpressionError(QStringLiteral("Floating point overflow"));
    return value;
}

// Ignores case, so "ln" and "LN" both give 13. An empty or unknown name gives 0, for which Compute
// throws.
int IndexOf(const QString &name)
{
    if (name.isEmpty())
        return 0;
    const QStringList &list = names();
    for (int i = 1; i < list.size(); ++i) {
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

// Min, Max and Power stand at 38, 39 and 40 in the name table.
bool TakesTwoArguments(int index)
{
    return index >= 38 && index <= 40;
}

// A negative base with a fractional exponent gives NaN and is reported as invalid; 0 to the power
// -1 is infinite and is reported as an overflow.
double Power(double a, double b)
{
    return Checked(std::pow(a, b));
}

// The argument b matters only for indexes 38 to 40; the other cases ignore it.
double Compute(int index, double a, double b)
{
    switch (index) {
    case 1:
        return Checked(std::acos(a));
    case 2:
        // Inverse functions scale the result to degrees, so ArcCosD of 0 gives about 90; CosD,
        // SinD and TanD scale the argument instead.
        return Checked(std::acos(a) * RadToDegFactor);
    case 3:
        return Checked(std::acosh(a));
    case 4:
        return Checked(std::asin(a));
    case 5:
        return Checked(std::asin(a) * RadToDegFactor);
    case 6:
        return Checked(std::asinh(a));
    case 7:
        return Checked(std::atanh(a));
    case 8:
        return Divide(1.0, std::sin(a));
    case 9:
        return Checked(std::cosh(a));
    case 10:
        // Going through Divide makes Cotan of 0 a division by zero, since its sine is exactly 0.
        return Divide(std::cos(a), std::sin(a));
    case 11:
        return Checked(std::log10(a));
    case 12:
        return Checked(std::log2(a));
    case 13:
        return Checked(std::log(a));
    case 14:
        return Divide(1.0, std::cos(a));
    case 15:
        return Checked(std::sinh(a));
    case 16:
        return Checked(a * 0.015707963267948967);
    case 17:
        return Checked(a * 63.66197723675813);
    case 18:
        // Ceil of 2147483646.5 still fits, but Ceil of 2147483647.5 gives 2147483648 and throws.
        return toInt32(std::ceil(a));
    case 19:
        return toInt32(std::floor(a));
    case 20:
        // Neither this nor the arc tangents can leave the finite range for a finite argument, so
        // they go unchecked.
        return std::fabs(a);
    case 21:
        return std::atan(a);
    case 22:
        return std::atan(a) * RadToDegFactor;
    case 23:
        return Checked(std::cos(a));
    case 24:
        return Checked(std::cos(a * DegToRadFactor));
    case 25:
        return Checked(std::exp(a));
    case 26:
        // The sign is kept: -2.75 gives -0.75.
        return a - std::trunc(a);
    case 27: {
        // Ties go to the even neighbour, whatever mode the FPU was left in.
        const int mode = std::fegetround();
        // nearbyint follows the current rounding mode, so the mode is set for this one call and
        // then put back: 2.5 gives 2 and 3.5 gives 4.
        std::fesetround(FE_TONEAREST);
        const double r = std::nearbyint(a);
        std::fesetround(mode);
        return r;
    }
    case 28:
        return Checked(std::sin(a));
    case 29:
        return Checked(std::sin(a * DegToRadFactor));
    case 30:
        return Checked(a * a);
    case 31:
        return Checked(std::sqrt(a));
    case 32:
        return Checked(std::tan(a));
    case 33:
        return Checked(std::tan(a * DegToRadFactor));
    case 34:
        return std::tanh(a);
    case 35:
        // Cuts toward zero, so -2.7 gives -2, and unlike Ceil and Floor it has no 32-bit limit.
        return std::trunc(a);
    case 36:
        return Checked(a * DegToRadFactor);
    case 37:
        return Checked(a * RadToDegFactor);
    case 38:
        return b < a ? b : a;
    case 39:
        return b > a ? b : a;
    case 40:
        return Power(a, b);
    default:
        break;
    }
    // Reached for 0, the result of a failed IndexOf, and for any number outside the table.
    throw EssExpressionError(QStringLiteral("Unknown function"));
}

} // namespace zelmo::importengine::expressionfunctions
