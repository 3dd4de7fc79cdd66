#pragma once

#include <QString>
#include <QVector>

namespace zelmo
{

// A text of the program that follows the interface language: its key
// "@" + unit + "." + name and the French text built into the program.
struct RegisteredText {
    QString unit;
    QString name;
    QString french;
    QString key() const { return QLatin1Char('@') + unit + QLatin1Char('.') + name; }
};

// Every registered text, in ascending order of key without regard to case.
// The list captions of the field catalogues (units "slh_...") come as one
// "_short" (column header) and one "_long" (description) text per field.
const QVector<RegisteredText> &registeredTexts();

} // namespace zelmo
