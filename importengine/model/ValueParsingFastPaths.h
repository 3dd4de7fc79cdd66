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

// "yyyymmdd" (beginning with 20), "yyyy-mm-dd" or "dd/mm/yyyy" made of ASCII
// digits and naming a day that exists: its day number.
bool ReadPlainDate(QStringView text, double *days);

} // namespace zelmo::importengine
