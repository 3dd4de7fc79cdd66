/*
 * Registers a preview callback and the statement producer; it has to run before a
 * StatementSummaryPage is constructed, because that constructor asks for the producer once.
 */
#include "royaltystatements/ui/StatementProductionRegistration.h"

#include "royaltystatements/statement/ProduceStatement.h"
#include "royaltystatements/ui/ReportPreview.h"

namespace zelmo::royaltystatements
{

void registerStatementProduction()
{
    registerStatementPreview([](report::ReportDocument document, const QString &pdfPath) {
        showReportPreview(std::move(document), pdfPath);
    });
    registerStatementProducer(&ProduceStatement);
}

} // namespace zelmo::royaltystatements
