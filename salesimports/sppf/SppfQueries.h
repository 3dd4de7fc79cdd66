#pragma once

#include "appcore/core/Variant.h"

#include <QString>
#include <QStringList>

namespace zelmo
{
class Dataset;
}

namespace zelmo::salesimports
{

// The declared period of a year: `datemin` 1 January 00:00, `datemax`
// 31 December 23:59:59.999, `datemid` 1 July 00:00 (the second half-year
// starts there).
struct SppfPeriod {
    Variant datemin;
    Variant datemax;
    Variant datemid;
};
SppfPeriod sppfPeriod(int year);
void bindSppfPeriod(Dataset &query, int year);

// Statements that recreate the two session work tables, one per entry.
QStringList sppfWorkTablesSql();

// One row per program release sold in the French territories during the
// period and per workbook row it matches (qSupports).
QString sppfReleasesSql();
// One row per program title sold there and per workbook row it matches (qTitres).
QString sppfTitlesSql();
// SPPF's own rows as the window lists them (qSupportsSPPF, qTitresSPPF).
QString sppfSupportsRowsSql();
QString sppfTitresRowsSql();

} // namespace zelmo::salesimports
