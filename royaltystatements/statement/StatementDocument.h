#pragma once

#include "royaltystatements/report/ReportDocument.h"
#include "royaltystatements/statement/StatementData.h"

#include <functional>

namespace zelmo::royaltystatements
{

// The translation of a token of the context "Statement" in the payee's language.
using StatementTranslator = std::function<QString(const QString &token)>;

// Every token the statement document looks up (the distributor types'
// "_DT_" tokens besides).
const QStringList &statementTokens();

// The statement of one payee with one company, laid out: settlement page,
// summary (when asked), periods (when asked) and the detail pages, with the
// outline the preview shows.
report::ReportDocument buildStatementDocument(const StatementData &data, const StatementRequest &request,
                                              const StatementTranslator &tr);

// The two charts of the summary page.
QImage categoryPieChart(const StatementData &data, const StatementTranslator &tr);
QImage projectBarChart(const StatementData &data);

} // namespace zelmo::royaltystatements
