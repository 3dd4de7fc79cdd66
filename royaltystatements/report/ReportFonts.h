#pragma once

#include "royaltystatements/report/ReportDocument.h"

#include <QFont>

namespace zelmo::royaltystatements::report
{

// Loads Liberation Sans and Liberation Sans Narrow (Debian fonts-liberation),
// the metric equivalents of the faces statements are designed with, once.
// Throws, naming the package, when a face is missing: a statement set in a
// substitute face would overflow its cells.
void ensureReportFonts();

QFont reportQFont(const ReportFont &font);

} // namespace zelmo::royaltystatements::report
