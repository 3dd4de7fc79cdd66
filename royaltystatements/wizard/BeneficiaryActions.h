#pragma once

#include "royaltystatements/closing/CloseBeneficiaryAccounts.h"
#include "royaltystatements/wizard/StatementServices.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zelmo::royaltystatements
{

// The boxes ticked on the actions page.
struct ChosenActions {
    bool exportPdf = false;
    bool exportExcel = false;
    bool sendEmail = false;
    bool close = false;
    bool any() const { return exportPdf || exportExcel || sendEmail || close; }
};

// What runs each action of one row. Every step but the closing throws on
// failure; the closing logs its own lines and returns false on failure.
struct BeneficiaryActionSteps {
    std::function<void(const StatementRow &row)> exportPdf;
    std::function<void(const StatementRow &row)> exportExcel;
    std::function<void(const StatementRow &row)> sendEmail;
    // `closing`: every row closed in the same closing, this one included.
    std::function<bool(const StatementRow &row, const QList<StatementRow> &closing, const ClosingLog &log)>
        close;
    // Why the closing of these rows as a whole is refused (ClosingRefusals);
    // empty when it may go on. May be empty.
    std::function<QStringList(const QList<StatementRow> &closing)> closingRefusals;
    // Where a refused closing is shown: the wizard hands its window's.
    UserInteraction *interaction = &consoleInteraction();
};

// The payees of `closing` whose row is with the company `idsociete`.
QList<int> payeesClosedWith(const QList<StatementRow> &closing, int idsociete);

// The lines of SharedContractsLeftOpen for every row of `closing`, each
// contract once.
QStringList ClosingRefusals(db::Connection &c, const QList<StatementRow> &closing);

// The start line of a row in the actions log.
QString beneficiaryStartLine(const StatementRow &row);

// Runs the chosen actions of one row in their order (PDF, workbook, e-mail,
// closing). An action's error is logged and the next action still runs;
// the closing is left out once an earlier action failed. The row is closed
// alone. True when no action failed.
bool ProcessBeneficiaryActions(const StatementRow &row, const ChosenActions &actions,
                               const BeneficiaryActionSteps &steps, const ClosingLog &log);

// The actions of the ticked rows, in the order given: once a row failed
// the remaining rows are skipped. When the closing is chosen and refused
// (`closingRefusals`), its lines are logged and shown and no row is
// processed: nothing is written. `afterRow` is called after each row,
// processed or skipped, with the count of rows seen. True when every
// processed row succeeded.
bool RunBeneficiaryActions(const QList<StatementRow> &tickedRows, const ChosenActions &actions,
                           const BeneficiaryActionSteps &steps, const ClosingLog &log,
                           const std::function<void(int rowsSeen)> &afterRow);

} // namespace zelmo::royaltystatements
