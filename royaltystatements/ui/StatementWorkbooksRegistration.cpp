/*
 * Hands the statement wizard its workbook exports as closures over dm. The format loader fills a
 * list that the per-payee export later searches, turning the chosen name back into a file. Both
 * exports show a wait cursor and read their folders from dm when called, not at registration, so
 * dm must outlive the registered functions.
 */
#include "royaltystatements/ui/StatementWorkbooksRegistration.h"

#include "appcore/startup/TDM.h"
#include "royaltystatements/exports/ExportBeneficiarySynthesis.h"
#include "royaltystatements/exports/ExportStatementToExcel.h"
#include "royaltystatements/ui/ReportsRegistration.h"
#include "royaltystatements/wizard/StatementServices.h"

#include <QApplication>

#include <memory>

namespace zelmo::royaltystatements
{

namespace
{

// The hourglass for as long as an export runs, however it ends.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so a copy's destructor would pop one entry too many.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

void registerStatementWorkbooksAndSynthesis(TDM &dm)
{
    // The chooser shows names; the export needs the file each came from.
    auto listed = std::make_shared<QList<ExportFormatItem>>();
    StatementWorkbooks workbooks;
    // Each load replaces the whole list. The shared_ptr keeps it alive for both closures after
    // this function has returned.
    workbooks.loadExportFormats = [&dm, listed] {
        *listed = LoadExportFormats(dm.values().ProgramDir, userInteraction());
        QStringList names;
        for (const ExportFormatItem &item : *listed)
            names << item.name;
        return names;
    };
    workbooks.exportStatementToExcel = [&dm, listed](db::Connection &c, const StatementOptions &options,
                                                     int idbeneficiaire, int idsociete,
                                                     const QString &format) {
        StatementExportRequest request;
        request.formatFolder = dm.values().ProgramDir;
        // There is no break, so of two formats with the same name the last one wins. An unknown
        // name, or an export before the first load, leaves formatFile as constructed.
        for (const ExportFormatItem &item : *listed)
            if (item.name == format)
                request.formatFile = item.file;
        request.exportFolder = options.exportFolder;
        request.startupDir = dm.values().WorkingDir;
        request.hideZeroRateLines = options.hideZeroRateLines;
        request.idCalculation = options.idCalculation;
        StatementExportFeedback feedback;
        feedback.log = options.actionsLog;
        feedback.progress = options.actionsProgress;
        feedback.interaction = &userInteraction();
        const WaitCursor wait;
        ExportStatementToExcel(c, request, idbeneficiaire, idsociete, feedback);
    };
    registerStatementWorkbooks(std::move(workbooks));
    registerSynthesisWorkbook([&dm](db::Connection &c, int idCalculation) {
        const WaitCursor wait;
        ExportBeneficiarySynthesis(c, idCalculation, dm.values().WorkingDir, userInteraction());
    });
}

void registerStatementWorkbooksAndReports(TDM &dm)
{
    registerStatementWorkbooksAndSynthesis(dm);
    registerStatementReports(dm);
}

} // namespace zelmo::royaltystatements
