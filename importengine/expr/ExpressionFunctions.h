#pragma once

#include <QString>

namespace zelmo::importengine::expressionfunctions
{

// Position of a built-in function in the table (from 1), 0 when `name` is
// none of them; names are compared without regard to case.
int IndexOf(const QString &name);
// Whether the function takes two arguments (Min, Max, Power).
bool TakesTwoArguments(int index);
// Computes function `index`; raises EssExpressionError ("Unknown function",
// or an arithmetic failure).
double Compute(int index, double a, double b);
// a divided by b; division by zero raises EssExpressionError.
double Divide(double a, double b);
// a raised to b, as the "^" operator.
double Power(double a, double b);
// Raises EssExpressionError when `value` is not a finite number.
double Checked(double value);

} // namespace zelmo::importengine::expressionfunctions
