#pragma once

#include <QString>

namespace zelmo::readers
{

// One workbook cell as the readers hand it out.
struct CellValue {
    enum class Kind { Blank, Number, Text, Boolean, Error };
    Kind kind = Kind::Blank;
    double number = 0;    // Number; a Boolean as 0 or 1
    QString text;         // Text; the code of an Error ("#DIV/0!")
    bool percent = false; // the number format shows a percentage
    bool date = false;    // the number format shows a date or a time; number is a serial from 1899-12-30
    bool formula = false; // the value is a formula's cached result
    // The number format shows whole numbers with at least this many digits ("0000000000000").
    int paddedDigits = 0;

    // A formula saved without its computed value: there is nothing to read.
    bool uncomputedFormula() const { return kind == Kind::Error && formula && text.isEmpty(); }

    // The cell's text as a reader of the sheet shows it: numbers in their
    // shortest exact decimal form with a dot and no exponent (numbertext),
    // a whole number under a zero-padding format with the leading zeros the
    // sheet shows (a UPC 0602445790123 held as 602445790123), dates as
    // "yyyy-mm-dd" (with the time when there is one), Booleans as
    // "TRUE"/"FALSE", errors as their code.
    QString toText() const;
};

} // namespace zelmo::readers
