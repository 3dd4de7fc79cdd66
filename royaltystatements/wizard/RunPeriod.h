#pragma once

#include <QDate>
#include <QString>

namespace zelmo::royaltystatements
{

// The start a run "depuis la dernière clôture" gives the engine: every sale
// after each contract's last closing counts, whatever its date.
QDate fromLastClosingStart();

// Whether `date` is one the user chose for a period (valid, and later than
// the from-last-closing bound): the only dates the wizard shows in its
// period fields or keeps among its options.
bool isUserPeriodDate(const QDate &date);

// The period of the run whose results are shown, for the summary page:
// "Période : du 01/01/2024 au 31/03/2024", or "Période : depuis la dernière
// clôture jusqu'au 31/03/2024" for a run from the last closing.
QString runPeriodText(bool anyPeriod, const QDate &start, const QDate &end);

} // namespace zelmo::royaltystatements
