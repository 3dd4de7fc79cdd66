#pragma once

#include "appcore/core/Variant.h"

#include <QChar>
#include <QString>

namespace zelmo
{

// One column of the table writer.
class TExportField
{
public:
    TExportField(QChar type, const QString &token, const QString &header);

    QString FName;   // the column's token, lower case
    QChar FType;     // 'S' text, 'F' floating number, 'I' integer, 'D' date, 'B' Boolean
    QString FHeader; // the text of the header row
    Variant FValue;  // the current line's value: Empty until first set, Null after each line written

    // The value as delimited text shows it (before quoting): empty for Null
    // or Empty; "True"/"False"; "yyyy-mm-dd"; a fixed-point number with at
    // most 8 decimals and no trailing zeros; a 32-bit integer; the text.
    // Throws std::runtime_error "csvField.Write: unknown type X" for another
    // type letter, std::invalid_argument when the value cannot take the type.
    QString Write() const;

    // The value taken as the column's type; each throws std::invalid_argument
    // when it cannot (Null and Empty give false or 0).
    bool booleanValue() const;
    double dateTimeValue() const;
    double floatValue() const;
    int integerValue() const;
};

// A floating number in fixed notation with 8 decimals, '.' as separator,
// trailing zeros and a trailing point removed ("1.5", "2", "-0.125"); a value
// that rounds to zero is "0".
QString formatExportFloat(double value);

} // namespace zelmo
