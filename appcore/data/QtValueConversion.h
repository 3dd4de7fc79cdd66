#pragma once

#include "appcore/core/Variant.h"

#include <QVariant>

namespace zelmo
{

// Between our Variant and Qt's, for item models and editors. Amounts travel
// as their exact text ("12.3400") so that no binary rounding slips in;
// dates as QDate, date-times as QDateTime; Null and Empty as an invalid QVariant.
QVariant toQVariant(const Variant &value);
// Converts an editor's value to the kind `type`; an empty text or an
// invalid QVariant gives Null. `ok` is false when the text cannot be read.
Variant fromQVariant(const QVariant &value, Variant::Type type, bool *ok = nullptr);

} // namespace zelmo
