#pragma once

#include <QStringView>

namespace zelmo::importengine
{

// Readers for the forms a statement holds on almost every line, giving
// exactly what the general parsers give. Each answers false, touching
// nothing, for any text outside its narrow form; the caller then takes the
// general parser.

// An optional sign, decimal digits and at most one "," or "." followed by
// digits, at most 19 digits in all, nothing else (no blank): the value, rounded
// as the general decimal reader rounds it.
bool ReadPlainDecimal(QStringView text, double *out);

// `count` ASCII digits from `from` as a number; false when one is no digit.
bool ReadAsciiDigits(QStringView text, qsizetype from, qsizetype count, int *out);

} // namespace zelmo::importengine
