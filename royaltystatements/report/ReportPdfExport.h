#pragma once

#include "appcore/core/SaveFileOpener.h"
#include "royaltystatements/report/ReportDocument.h"

namespace zelmo::royaltystatements::report
{

// Writes the document as a PDF 1.6 file (fonts embedded, creator "Zelmo",
// title; subject and author also in the XMP metadata), replacing `path` only
// once the file is complete: a failure leaves the old file as it was.
// Throws with the reason on failure. `open` gives the file the bytes go to.
void writeReportPdf(const ReportDocument &document, const QString &path,
                    const SaveFileOpener &open = openSaveFile);

} // namespace zelmo::royaltystatements::report
