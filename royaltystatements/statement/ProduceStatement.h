#pragma once

#include "royaltystatements/report/ReportDocument.h"
#include "royaltystatements/statement/StatementData.h"
#include "royaltystatements/wizard/StatementServices.h"

#include <functional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// The values of a statement file name's placeholders.
struct StatementFileNameValues {
    QString nombenef, idbenef, nomsoc, nomartiste, datedebut, datefin;
};

// "%nomsoc% - %datefin% - %nomartiste% - %nombenef% [%idbenef%]" with every
// placeholder replaced (case-sensitive, values inserted unchanged).
QString ExpandStatementFileName(const QString &fileNameTemplate, const StatementFileNameValues &values);
extern const char *const kStatementFileNameTemplate;

// A statement laid out, with the file it is written to and its PDF title
// and subject.
struct PreparedStatement {
    report::ReportDocument document;
    QString pdfPath;
};

// Reads the statement of a summary row from the work tables and lays it out;
// refused when they no longer hold the run `options.idCalculation`
// (requireShownCalculation), so every production of it is.
PreparedStatement PrepareStatement(db::Connection &c, const StatementOptions &options,
                                   const StatementRow &row);

// Shows a prepared statement in the preview window, proposing `pdfPath` for
// its PDF export. Registered by the windows; until then "A" fails.
using StatementPreviewFn = std::function<void(report::ReportDocument document, const QString &pdfPath)>;
void registerStatementPreview(StatementPreviewFn preview);

// 'A' preview, 'P' PDF written to the export folder (replacing a file of the
// same name once the new one is complete), 'M' the PDF then its e-mail row.
// Nothing is shown, written or queued when the preparation fails; an error
// of the preparation, export or queueing is shown, then thrown on.
void ProduceStatement(db::Connection &c, const StatementOptions &options, const StatementRow &row,
                      QChar action);

} // namespace zelmo::royaltystatements
