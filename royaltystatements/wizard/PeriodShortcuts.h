#pragma once

#include <QDate>

namespace zelmo::royaltystatements
{

struct Period {
    QDate start;
    QDate end;
};

// "Dernier trimestre": the last calendar quarter ended before `today`.
Period lastQuarter(const QDate &today);
// "Dernier semestre": the last half-year ended before `today`.
Period lastSemester(const QDate &today);

} // namespace zelmo::royaltystatements
