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

// A value read from a line as text (a helper's result, a field read as
// text) in the type of its field: integer, float, boolean or date; other
// types keep the text. A text that gives no value, or a date that does not
// exist, gives Null and the reason in `unreadable`, which the run reports
// as the line's error; an empty text and "null" are no error.
Variant ReadLineValue(impFieldType type, const QString &text, QString *unreadable);

// The reason given for a text that is no value of its field's type.
QString UnreadableValueMessage(const QString &text);

// True when the text is "null" with its ASCII letters in any case.
bool IsNullText(const QString &text);

} // namespace zelmo::importengine
