/*
 * Runs TssExpressionEvaluator and TssNamedValues through their public calls and compares each
 * value or error text with a fixed expectation. The two evaluate helpers turn a call that either
 * returns a number or throws into one Outcome, so a table row needs no try block of its own. The
 * two table tests use a new evaluator for each row. The later tests mostly keep one evaluator
 * alive, because they check what is carried from one evaluation to the next: named values, the
 * case rule, callbacks and change counts.
 */
#include "importengine/expr/TssExpressionEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace zelmo::importengine;

namespace
{

// The result of an expression, or its error text.
struct Outcome {
    std::optional<double> value;
    QString error;
};

// Only EssExpressionError becomes an Outcome; an exception of another type passes through and
// fails the calling test. SetExpression stands outside the try, so nothing it throws is caught
// here.
Outcome evaluate(TssExpressionEvaluator &ev, const QString &expression)
{
    ev.SetExpression(expression);
    try {
        return {ev.Value(), QString()};
    } catch (const EssExpressionError &e) {
        return {std::nullopt, e.message()};
    }
}

Outcome evaluate(const QString &expression)
{
    TssExpressionEvaluator ev;
    return evaluate(ev, expression);
}

} // namespace

TEST(ExpressionEvaluator, ResultsOfExpressions)
{
    // The rows fix grouping and rounding as well as values. 2^3^2 is 64, so powers group from the
    // left: (2^3)^2, not 2^9 = 512. -2^2 is -4, so the sign is applied after the power. Round(2.5)
    // is 2 and Round(3.5) is 4, so halves go to the even neighbour.
    struct Case {
        const char *expression;
        double value;
    } cases[] = {
        {"1+2*3", 7},       {"(1+2)*3", 9},      {"2*3^2", 36},         {"2^3^2", 64},
        {"-2^2", -4},       {"-3*2", -6},        {"1+2 ", 3},           {"1 +  2", 3},
        {"5.", 5},          {"1. 5", 1.5},       {"sqrt(16)", 4},       {"SQRT(16)", 4},
        {"Max(2,3)", 3},    {"Min(2, 3)", 2},    {"Power(2,10)", 1024}, {"Round(2.5)", 2},
        {"Round(3.5)", 4},  {"Round(-2.5)", -2}, {"Trunc(-2.7)", -2},   {"Frac(-2.75)", -0.75},
        {"Ceil(1.2)", 2},   {"Floor(-1.2)", -2}, {"Abs(0-4)", 4},       {"Sqr(3)", 9},
        {"10/4", 2.5},      {"8/2/2", 2},        {"2-3-4", -5},         {"+5", 5},
        {"(-5)", -5},       {"12.25*4", 49},     {"RadToDeg(0)", 0},    {"CosD(0)", 1},
        {"Ln(1)", 0},       {"Log10(1000)", 3},  {"Log2(8)", 3},        {"Exp(0)", 1},
        {"ArcTanD(1)", 45}, {"2*(3+(4-1))", 12},
    };
    for (const Case &c : cases) {
        const Outcome o = evaluate(QString::fromUtf8(c.expression));
        // The value is dereferenced next, so an empty one has to end the test here.
        ASSERT_TRUE(o.value.has_value()) << c.expression << ": " << o.error.toStdString();
        EXPECT_NEAR(*o.value, c.value, 1e-9) << c.expression;
    }
}

TEST(ExpressionEvaluator, ErrorsOfExpressions)
{
    // Spaces are accepted after a token but not at the very start, hence the first row. In 2*-3
    // the sign stands where a value is due, while (-5) is accepted above. "incomplete expression"
    // is the text when a whole expression was read and something is left over, as in "1 2".
    // 3000000000 is above 2147483647, the largest 32-bit signed integer.
    struct Case {
        const char *expression;
        const char *error;
    } cases[] = {
        {" 1+2", "Value expected"},
        {"1+2\n+3", "incomplete expression"},
        {"2*-3", "Value expected"},
        {".5", "Value expected"},
        {"1 2", "incomplete expression"},
        {"Sqrt 4", "'(' expected"},
        {"Max(2;3)", "',' expected"},
        {"(1+2", "')' expected"},
        {"Foo(1)", "Undefined identifier \"Foo\""},
        {"x_1", "Undefined identifier \"x\""}, // names hold letters and digits only
        {"", "Value expected"},
        {"1/0", "Floating point division by zero"},
        {"0/0", "Invalid floating point operation"},
        {"Sqrt(0-1)", "Invalid floating point operation"},
        {"Ln(0)", "Floating point overflow"},
        {"Ceil(3000000000)", "Integer overflow"},
    };
    for (const Case &c : cases) {
        const Outcome o = evaluate(QString::fromUtf8(c.expression));
        EXPECT_FALSE(o.value.has_value()) << c.expression;
        EXPECT_EQ(o.error, QString::fromUtf8(c.error)) << c.expression;
    }
}

TEST(ExpressionEvaluator, NamedValuesAndTheirCaseRule)
{
    TssExpressionEvaluator ev;
    ev.NamedValues().Add(QStringLiteral("Rate"), 0.5);
    EXPECT_EQ(*evaluate(ev, QStringLiteral("rate*10")).value, 5);
    // The switch acts on a value already in the list: rate matched Rate just before and is now
    // undefined.
    ev.SetCaseSensitive(true);
    EXPECT_EQ(evaluate(ev, QStringLiteral("rate*10")).error, QStringLiteral("Undefined identifier \"rate\""));
    EXPECT_EQ(*evaluate(ev, QStringLiteral("Rate*10")).value, 5);

    // A named value hides the function of the same name.
    TssExpressionEvaluator hidden;
    hidden.NamedValues().Add(QStringLiteral("Sin"), 2);
    // Sin is read as the value 2, so "(1)" is left over and no function is called.
    EXPECT_EQ(evaluate(hidden, QStringLiteral("Sin(1)")).error, QStringLiteral("incomplete expression"));
    EXPECT_EQ(*evaluate(hidden, QStringLiteral("Sin*3")).value, 6);
}

TEST(ExpressionEvaluator, NamedValuesList)
{
    TssNamedValues values;
    int changes = 0;
    values.OnChange = [&](TssNamedValues *) { ++changes; };
    values.Add(QStringLiteral("a"), 1);
    values.Add(QStringLiteral("b"), 2);
    values.Add(QStringLiteral("A"), 3);
    // Replacing "a" by "A" notifies once, like a plain add: three calls, three changes, two
    // entries.
    EXPECT_EQ(changes, 3);
    ASSERT_EQ(values.Count(), 2);
    EXPECT_EQ(values.GetValues(0)->FName, QStringLiteral("b"));
    EXPECT_EQ(values.GetValues(1)->FName, QStringLiteral("A")) << "replaced and moved to the end";
    EXPECT_EQ(values.GetValueByName(QStringLiteral("a")), 3);
    values.Add(QStringLiteral("with_underscore"), 4);
    EXPECT_EQ(values.Count(), 3);

    try {
        values.Add(QStringLiteral("bad-name"), 1);
        FAIL();
    } catch (const EssBadName &e) {
        EXPECT_EQ(e.message(), QStringLiteral("bad-name is not a valid value name"));
    }
    try {
        values.Delete(QStringLiteral("zz"));
        FAIL();
    } catch (const EssNoSuchName &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No value with name \"zz\""));
    }
    try {
        values.GetValueByIndex(3);
        FAIL();
    } catch (const EssNoSuchIndex &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid index 3"));
    }
    values.BeginUpdate();
    values.BeginUpdate();
    // Taken inside both BeginUpdate calls, so the checks below count only what Delete and the
    // EndUpdate calls cause. The first EndUpdate still leaves one level open and must stay silent.
    const int before = changes;
    values.Delete(QStringLiteral("b"));
    values.EndUpdate();
    EXPECT_EQ(changes, before);
    values.EndUpdate();
    values.EndUpdate(); // never below zero
    EXPECT_EQ(changes, before + 2);

    TssExpressionEvaluator ev;
    values.SetCaseSensitive(true);
    // The case rule comes along with the list. After the delete, "A" and "with_underscore" remain,
    // and A+1 is 3+1 = 4.
    ev.SetNamedValues(values);
    EXPECT_TRUE(ev.CaseSensitive());
    EXPECT_EQ(ev.NamedValues().Count(), 2);
    EXPECT_EQ(*evaluate(ev, QStringLiteral("A+1")).value, 4);
}

TEST(ExpressionEvaluator, CallbacksAreAskedOncePerEvaluation)
{
    TssExpressionEvaluator ev;
    int asked = 0;
    // A name counts as known only when the callback clears undefined. Leaving the flag alone, as
    // for any name but x, ends in the "Undefined identifier" error.
    ev.OnGetValue = [&](TssExpressionEvaluator *, const QString &name, double &value, bool &undefined) {
        ++asked;
        if (name == QLatin1String("x")) {
            value = 3;
            undefined = false;
        }
    };
    // value brings the argument in and takes the result out: Twice(x+1) enters with 4 and leaves
    // with 8.
    ev.OnUserFunction = [&](TssExpressionEvaluator *, const QString &name, double &value, bool &undefined) {
        if (name == QLatin1String("Twice")) {
            value *= 2;
            undefined = false;
        }
    };
    // 3*3+3 = 12 uses x three times, yet the callback is asked once.
    EXPECT_EQ(*evaluate(ev, QStringLiteral("x*x+x")).value, 12);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(*evaluate(ev, QStringLiteral("x")).value, 3);
    EXPECT_EQ(asked, 2) << "cached values live for one evaluation";
    EXPECT_EQ(*evaluate(ev, QStringLiteral("Twice(x+1)")).value, 8);
    EXPECT_EQ(*evaluate(ev, QStringLiteral("Sqrt(x+1)")).value, 2) << "built-ins before user functions";
    EXPECT_EQ(evaluate(ev, QStringLiteral("Other(1)")).error,
              QStringLiteral("Undefined identifier \"Other\""));

    // The helper catches EssExpressionError alone, so this passes only if the evaluator turns a
    // foreign exception into its own type and keeps the text.
    ev.OnGetValue = [](TssExpressionEvaluator *, const QString &, double &, bool &) {
        throw std::runtime_error("lookup failed");
    };
    EXPECT_EQ(evaluate(ev, QStringLiteral("y")).error, QStringLiteral("lookup failed"));
}

TEST(ExpressionEvaluator, ChangeNotification)
{
    TssExpressionEvaluator ev;
    int changes = 0;
    ev.OnChange = [&](TssExpressionEvaluator *) { ++changes; };
    ev.SetExpression(QStringLiteral("1"));
    ev.SetExpression(QStringLiteral("1"));
    ev.SetCaseSensitive(false);
    ev.SetCaseSensitive(true);
    // Four setter calls give two changes, since setting what is already held does not notify. The
    // first "1" and the switch to true are the ones that count.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(TssExpressionEvaluator::IsBuiltIn(QStringLiteral("arctanh")));
    EXPECT_FALSE(TssExpressionEvaluator::IsBuiltIn(QString()));
    EXPECT_FALSE(TssExpressionEvaluator::IsBuiltIn(QStringLiteral("Foo")));
}

// The text comes from cells of the statement being imported: however deep its
// parentheses, the evaluation ends with a value or an error, never a crash.
TEST(ExpressionEvaluator, DeeplyNestedTextEndsWithAnError)
{
    const int depth = 1000000;
    const QString open(depth, QLatin1Char('('));
    const QString close(depth, QLatin1Char(')'));
    const Outcome balanced = evaluate(open + QStringLiteral("1") + close);
    EXPECT_FALSE(balanced.value.has_value());
    EXPECT_EQ(balanced.error, QStringLiteral("Expression nested too deeply"));
    // Nothing is closed here, so the depth error has to come on the way down, before a missing
    // parenthesis could be reported.
    const Outcome functions = evaluate(QStringLiteral("Abs(").repeated(depth) + QStringLiteral("1"));
    EXPECT_EQ(functions.error, QStringLiteral("Expression nested too deeply"));

    // Bounds the depth limit from the other side: 200 levels must still evaluate.
    const QString fine =
        QString(200, QLatin1Char('(')) + QStringLiteral("2") + QString(200, QLatin1Char(')'));
    EXPECT_EQ(evaluate(fine).value, 2.0);
}
