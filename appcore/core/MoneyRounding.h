#pragma once

#include "appcore/core/Money.h"

#include <QString>

namespace zelmo
{

// Rounds an amount to cents, ties to even on the integer count. When the
// rounding moved the amount away from its value cut after two decimals (so
// away from zero, or a small negative amount to zero) one line is appended to
// "ArrondisLog.txt":
//   <date and time> - Erreur arrondis : String: <cut, 4 decimals> | Number: <rounded, 4 decimals>
// A log that cannot be written never stops the computation: the rounded
// amount is returned all the same and the failure goes to Qt's warning log.
Money RoundCurrency2Logged(Money amount);

// The value rounded to 8 decimals (ties to even), then to the nearest
// ten-thousandth (ties to even) on that 8-decimal value. Throws
// std::out_of_range for NaN, infinities and values beyond the money range.
Money RoundTo8Decimals(double value);

// The two texts RoundCurrency2Logged compares; a line is written when they differ.
QString RoundingLogCutText(Money amount);
QString RoundingLogRoundedText(Money rounded);

// The folder of "ArrondisLog.txt": the per-user application data folder
// unless another was set (tests, or a deployment that wants it elsewhere).
// An empty text goes back to the default.
void SetRoundingLogFolder(const QString &folder);
QString RoundingLogFolder();
QString RoundingLogFilePath();

} // namespace zelmo
