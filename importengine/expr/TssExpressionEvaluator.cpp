/*
 * Evaluates arithmetic text by recursive descent, computing while it reads and building no tree.
 * Value() resets the position, loads the first character into FLook and calls ReadExpression,
 * which goes down through ReadTerm to ReadFactor; a parenthesis or function argument leads back up
 * to ReadExpression. The readers share FPtr and FLook: each starts on the first character of its
 * part and leaves FLook on the first one it didn't use, past blanks. Failures travel as
 * exceptions, which Value() turns into EssExpressionError.
 */
#include "importengine/expr/TssExpressionEvaluator.h"

#include "importengine/expr/ExpressionFunctions.h"

#include <exception>

namespace zelmo::importengine
{

namespace fn = expressionfunctions;

namespace
{

bool isAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Empties the cached values however the evaluation ends.
struct TempValuesGuard {
    TssNamedValues &values;
    ~TempValuesGuard()
    {
        values.BeginUpdate();
        values.Clear();
        values.EndUpdate();
    }
};

// Each parenthesis and function argument reads a nested expression
// recursively; the text comes from the imported cells, so its depth is bounded
// well inside the stack.
constexpr int MaxNesting = 500;

// Counts one level for the lifetime of a ReadFactor call: "((1))" reaches depth 3, and the 501st
// level raises.
struct NestingGuard {
    int &depth;
    explicit NestingGuard(int &d) : depth(d)
    {
        // The count is taken back before the throw because the destructor doesn't run for an
        // object whose constructor throws.
        if (++depth > MaxNesting) {
            --depth;
            throw EssExpressionError(QStringLiteral("Expression nested too deeply"));
        }
    }
    ~NestingGuard() { --depth; }
};

} // namespace

TssExpressionEvaluator::TssExpressionEvaluator()
{
    FTempVariables.SetCaseSensitive(FCaseSensitive);
}

void TssExpressionEvaluator::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TssExpressionEvaluator::SetExpression(const QString &expression)
{
    if (expression == FExpression)
        return;
    FExpression = expression;
    Changed();
}

// Both lists take the same rule, so a cached name is matched just as a named value is.
void TssExpressionEvaluator::SetCaseSensitive(bool value)
{
    if (value == FCaseSensitive)
        return;
    FCaseSensitive = value;
    FNamedValues.SetCaseSensitive(value);
    FTempVariables.SetCaseSensitive(value);
    Changed();
}

void TssExpressionEvaluator::SetNamedValues(const TssNamedValues &values)
{
    FNamedValues.Assign(values);
    FCaseSensitive = values.CaseSensitive();
    FTempVariables.SetCaseSensitive(FCaseSensitive);
    Changed();
}

bool TssExpressionEvaluator::IsBuiltIn(const QString &funcName)
{
    return fn::IndexOf(funcName) > 0;
}

double TssExpressionEvaluator::Value()
{
    // Answers from OnGetValue are kept for one evaluation only, so the next call asks the handler
    // again, even after an exception.
    TempValuesGuard guard{FTempVariables};
    try {
        FPtr = 0;
        FNesting = 0;
        Advance();
        const double result = ReadExpression();
        // Text left after a complete expression is an error: "2 3" reads 2, then stops at the 3.
        if (!FLook.isNull())
            throw EssExpressionError(QStringLiteral("incomplete expression"));
        return result;
    } catch (const EssExpressionError &) {
        // This handler must stay ahead of the EssError one, its base class; the later two rewrap
        // other exceptions so that callers meet a single type.
        throw;
    } catch (const EssError &e) {
        throw EssExpressionError(e.message());
    } catch (const std::exception &e) {
        throw EssExpressionError(QString::fromUtf8(e.what()));
    }
}

void TssExpressionEvaluator::Advance()
{
    // FPtr counts from 1, hence the FPtr - 1 below. Past the end FLook becomes a null character,
    // which no reader accepts, so the loops stop there.
    ++FPtr;
    FLook = FPtr <= FExpression.size() ? FExpression.at(FPtr - 1) : QChar();
}

void TssExpressionEvaluator::SkipWhite()
{
    // Only blanks and tabs: a line break ends what can be read.
    while (FLook == QLatin1Char(' ') || FLook == QLatin1Char('\t'))
        Advance();
}

void TssExpressionEvaluator::Match(QChar c)
{
    if (FLook != c)
        throw EssExpressionError(QStringLiteral("'%1' expected").arg(c));
    Advance();
    SkipWhite();
}

double TssExpressionEvaluator::ReadExpression()
{
    // Starting at 0 lets the loop handle a leading sign: "-2+5" gives 0-2, then 3. The sign takes
    // the whole term, so "-2^2" is 0-4 = -4.
    double result = 0;
    // A leading sign acts on the first term.
    if (FLook != QLatin1Char('+') && FLook != QLatin1Char('-'))
        result = ReadTerm();
    while (FLook == QLatin1Char('+') || FLook == QLatin1Char('-')) {
        if (FLook == QLatin1Char('+')) {
            Match(QLatin1Char('+'));
            result = fn::Checked(result + ReadTerm());
        } else {
            Match(QLatin1Char('-'));
            result = fn::Checked(result - ReadTerm());
        }
    }
    return result;
}

// The three operators share one loop and apply in the order read: "2*3^2" is 6^2 = 36, and "2^3^2"
// is 8^2 = 64.
double TssExpressionEvaluator::ReadTerm()
{
    double result = ReadFactor();
    for (;;) {
        if (FLook == QLatin1Char('*')) {
            Match(QLatin1Char('*'));
            result = fn::Checked(result * ReadFactor());
        } else if (FLook == QLatin1Char('/')) {
            Match(QLatin1Char('/'));
            result = fn::Divide(result, ReadFactor());
        } else if (FLook == QLatin1Char('^')) {
            Match(QLatin1Char('^'));
            result = fn::Power(result, ReadFactor());
        } else {
            return result;
        }
    }
}

double TssExpressionEvaluator::ReadFactor()
{
    // All nesting passes through here, so this one guard bounds the whole recursion.
    NestingGuard nesting(FNesting);
    if (FLook == QLatin1Char('(')) {
        Match(QLatin1Char('('));
        const double result = ReadExpression();
        Match(QLatin1Char(')'));
        return result;
    }
    if (isAsciiLetter(FLook))
        return ResolveName(ReadName());
    return ReadNumber();
}

// The order of the lookups decides which meaning wins: named values, OnGetValue, built-in
// functions, then OnUserFunction. A named value called "Min" therefore hides the function.
double TssExpressionEvaluator::ResolveName(const QString &name)
{
    const int named = FNamedValues.IndexOf(name);
    if (named >= 0)
        return FNamedValues.GetValueByIndex(named);

    if (OnGetValue) {
        const int cached = FTempVariables.IndexOf(name);
        if (cached >= 0)
            return FTempVariables.GetValueByIndex(cached);
        double value = 0;
        bool undefined = true;
        OnGetValue(this, name, value, undefined);
        if (!undefined) {
            // A name repeated in the expression asks the handler once. Names it leaves undefined
            // aren't stored and are asked for again.
            FTempVariables.Add(name, value);
            return value;
        }
    }

    const int builtIn = fn::IndexOf(name);
    if (builtIn > 0) {
        Match(QLatin1Char('('));
        const double a = ReadExpression();
        // Functions of one argument pass this 0 to Compute as b.
        double b = 0;
        if (fn::TakesTwoArguments(builtIn)) {
            Match(QLatin1Char(','));
            b = ReadExpression();
        }
        Match(QLatin1Char(')'));
        return fn::Compute(builtIn, a, b);
    }

    if (OnUserFunction) {
        // With a handler set, an unknown name without a parenthesis fails here with "'('
        // expected", not as an undefined identifier.
        Match(QLatin1Char('('));
        // Carries the argument into the handler and its result back out.
        double value = ReadExpression();
        bool undefined = true;
        OnUserFunction(this, name, value, undefined);
        Match(QLatin1Char(')'));
        if (!undefined)
            return value;
    }
    throw EssExpressionError(QStringLiteral("Undefined identifier \"%1\"").arg(name));
}

QString TssExpressionEvaluator::ReadName()
{
    if (!isAsciiLetter(FLook))
        throw EssExpressionError(QStringLiteral("Name expected"));
    QString name;
    while (isAsciiLetter(FLook) || isAsciiDigit(FLook)) {
        name += FLook;
        Advance();
    }
    SkipWhite();
    return name;
}

// Needs a digit first, so ".5" is refused while "5." reads as 5.
double TssExpressionEvaluator::ReadNumber()
{
    if (!isAsciiDigit(FLook))
        throw EssExpressionError(QStringLiteral("Value expected"));
    double value = 0;
    while (isAsciiDigit(FLook)) {
        value = value * 10 + (FLook.unicode() - '0');
        Advance();
    }
    if (FLook == QLatin1Char('.')) {
        Match(QLatin1Char('.'));
        double divisor = 10;
        while (isAsciiDigit(FLook)) {
            // Each decimal is added at its own weight: "12.34" is 12 + 3/10 + 4/100.
            value += (FLook.unicode() - '0') / divisor;
            divisor *= 10;
            Advance();
        }
    }
    SkipWhite();
    // A long enough run of digits overflows to infinity, which is refused here.
    return fn::Checked(value);
}

} // namespace zelmo::importengine
