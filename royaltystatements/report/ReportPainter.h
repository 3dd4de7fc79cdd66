#pragma once

#include "royaltystatements/report/ReportDocument.h"

class QPainter;

namespace zelmo::royaltystatements::report
{

// Paints one laid-out page on a painter whose device has `dotsPerInch`
// (PDF writer, printer or preview image), its origin at the paper's corner.
void paintReportPage(QPainter &painter, const ReportPage &page, double dotsPerInch);

// The page as an image of `dotsPerInch` (preview, tests).
QImage renderReportPage(const ReportPage &page, double dotsPerInch);

} // namespace zelmo::royaltystatements::report
