#pragma once

#include "appcore/core/LenientNumbers.h"
#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"

#include <QString>

namespace zelmo::importengine
{

// The small value parsers every part of the engine uses. Each gives Null for
// "null" in any case and for a text it cannot read; only a date that does not
// exist and a bad integer in TypedValueFromText raise (EConvertError).

// The text read as an integer, 0 when it is not one: the shared reader.
using zelmo::StrToIntOrZero;

// The text read as a decimal integer; anything else raises EConvertError.
int IntegerFromText(const QString &text);

// "," or "." as the decimal separator, blanks around allowed: "12,5" gives
// 12.5, "1.234,56" gives Null.
Variant ParseFloatValue(const QString &text);
Variant ParseIntegerValue(const QString &text);
// True for "x", "y", "o", "true", "mfe", "yes" and "1" (any case, trimmed).
Variant ParseBooleanValue(const QString &text);
// "yyyymmdd" (beginning with 20), "yyyy-mm-dd" and "dd/mm/yyyy"; a date that
// does not exist raises EConvertError.
Variant ParseDateValue(const QString &text);
// A value of a definition (option default, field default or forced value)
// read by its type. A bad integer raises EConvertError.
Variant TypedValueFromText(impFieldType type, const QString &text);

// True when the text is "null" with its ASCII letters in any case.
bool IsNullText(const QString &text);

} // namespace zelmo::importengine
