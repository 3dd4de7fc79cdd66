#pragma once

#include "royaltystatements/report/ReportDocument.h"

namespace zelmo::royaltystatements::report
{

// Writes the document as a PDF 1.6 file (fonts embedded, creator "Zelmo",
// title; subject and author also in the XMP metadata), replacing `path` only
// once the file is complete: a failure leaves the old file as it was.
// Throws with the reason on failure.
void writeReportPdf(const ReportDocument &document, const QString &path);

} // namespace zelmo::royaltystatements::report
