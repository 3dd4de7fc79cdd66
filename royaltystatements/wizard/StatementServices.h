#pragma once

#include "appcore/core/UserInteraction.h"
#include "royaltystatements/closing/PaymentDecision.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// The summary options of the statement wizard that the statement
// production and the e-mail rows read.
struct StatementOptions {
    QString subtitle;   // "Sous-titre local"
    QString subtitleEn; // "Sous-titre anglais"
    QDate statementDate;
    bool hideZeroRateLines = true;
    bool hideZeroPayLines = false;
    bool showSummary = true;
    QString mode; // "Compact", "Détaillé" or "Brouillon"
    bool sendEmailToRealAddress = false;
    bool viewPeriods = false;
    QString exportFolder;
    // The run whose results the wizard shows, and its period: every
    // production is refused once the work tables hold another.
    int idCalculation = 0;
    QDate periodStart;
    QDate periodEnd;
    // The actions page's log and progress bar (empty caption and maximum 0:
    // back to the rows' progress), for the workbook export.
    std::function<void(const QString &line)> actionsLog;
    std::function<void(const QString &caption, int position, int maximum)> actionsProgress;
    // Where the production shows its failures: the wizard hands its window's.
    UserInteraction *interaction = &consoleInteraction();
};

// One summary row a statement is made for.
struct StatementRow {
    int idsociete = 0;
    int idbeneficiaire = 0;
    QString nom;
    QString email;
    bool enanglais = false;
    PaymentChoice choice = PaymentChoice::ByThreshold;
    QString orderNumber; // "N° bon de commande", empty when none
};

// The statement production: 'A' preview, 'P' PDF in the export folder,
// 'M' PDF then its e-mail row. A failure is shown to the user, then thrown.
using ProduceStatementFn = std::function<void(db::Connection &c, const StatementOptions &options,
                                              const StatementRow &row, QChar action)>;

// The export formats and the per-payee workbook.
struct StatementWorkbooks {
    std::function<QStringList()> loadExportFormats;
    // Throws on failure.
    std::function<void(db::Connection &c, const StatementOptions &options, int idbeneficiaire, int idsociete,
                       const QString &format)>
        exportStatementToExcel;
};

// The synthesis workbook of the run `idCalculation`, refused when the work
// tables hold another. Throws on failure.
using SynthesisWorkbookFn = std::function<void(db::Connection &c, int idCalculation)>;

// Registered at start-up by the subsystem parts that provide them (an empty
// value removes the registration); the wizard disables what is missing.
void registerStatementProducer(ProduceStatementFn produce);
const ProduceStatementFn &statementProducer();
void registerStatementWorkbooks(StatementWorkbooks workbooks);
const StatementWorkbooks &statementWorkbooks();
void registerSynthesisWorkbook(SynthesisWorkbookFn synthesis);
const SynthesisWorkbookFn &synthesisWorkbook();

} // namespace zelmo::royaltystatements
