#pragma once

#include "importengine/expr/SsExpEvalErrors.h"
#include "importengine/expr/TssNamedValues.h"

#include <QChar>
#include <QString>

#include <functional>

namespace zelmo::importengine
{

class TssExpressionEvaluator;

// Asked for an identifier's value, or to compute a function of `value`. The
// evaluator passes `undefined` true; a handler that knows the name sets
// `value` and clears `undefined`.
using TssGetValueEvent = std::function<void(TssExpressionEvaluator *sender, const QString &identifier,
                                            double &value, bool &undefined)>;

// Evaluates an arithmetic expression written as text: "+" "-" below "*" "/"
// "^" (one level, left to right), parentheses, numbers without sign or
// exponent, named values and built-in functions (Sqrt, Round, Min, ...).
// Each read of Value() parses the text afresh; every failure raises
// EssExpressionError.
class TssExpressionEvaluator
{
public:
    using TNotifyEvent = std::function<void(TssExpressionEvaluator *sender)>;

    TssExpressionEvaluator();
    TssExpressionEvaluator(const TssExpressionEvaluator &) = delete;
    TssExpressionEvaluator &operator=(const TssExpressionEvaluator &) = delete;

    const QString &Expression() const { return FExpression; }
    void SetExpression(const QString &expression);
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    TssNamedValues &NamedValues() { return FNamedValues; }
    // Copies `values` into the evaluator's own list and takes its case rule.
    void SetNamedValues(const TssNamedValues &values);
    double Value();
    static bool IsBuiltIn(const QString &funcName);

    TNotifyEvent OnChange;
    TssGetValueEvent OnGetValue;
    TssGetValueEvent OnUserFunction;

private:
    void Changed();
    void Advance();
    void SkipWhite();
    void Match(QChar c);
    double ReadExpression();
    double ReadTerm();
    double ReadFactor();
    double ReadNumber();
    QString ReadName();
    double ResolveName(const QString &name);

    bool FCaseSensitive = false;
    QString FExpression;
    QChar FLook;
    TssNamedValues FNamedValues;
    int FPtr = 0;
    int FNesting = 0;
    TssNamedValues FTempVariables;
};

} // namespace zelmo::importengine
