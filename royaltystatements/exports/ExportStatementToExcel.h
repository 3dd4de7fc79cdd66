#pragma once

#include "royaltystatements/exports/ExportFormat.h"

#include <QString>

#include <functional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo
{
class WorkbookBuffer;
}

namespace zelmo::royaltystatements
{

// Where a per-payee statement workbook comes from and goes to.
struct StatementExportRequest {
    QString formatFolder; // where the ".fed" files are
    QString formatFile;   // the chosen format's file; empty: none chosen
    QString exportFolder; // "Chemin exports"
    QString startupDir;   // where a separate summary workbook goes
    bool hideZeroRateLines = false;
    int idCalculation = 0; // the run shown; refused when the work tables hold another
};

// What the export tells the window running it; each may be empty.
struct StatementExportFeedback {
    std::function<void(const QString &line)> log; // the actions log
    // The progress bar: "Export Excel" while the export runs; an empty
    // caption with maximum 0 when it ends, also after an error.
    std::function<void(const QString &caption, int position, int maximum)> progress;
    // Where a refused format is reported: the window hands its own.
    UserInteraction *interaction = &consoleInteraction();
};

// The values of the export query's current line the names are made from.
struct ExportNameValues {
    QString nombenef;
    QString idbenef;
    QString nomsoc;
    QString nomartiste;
    QString nomcontrat;
    QString datedebut; // "XXXX" when the run started from the last closings
    QString datefin;
};

// `name` with its placeholders (%nombenef%, %idbenef%, %nomsoc%,
// %nomartiste%, %nomcontrat%, %datedebut%, %datefin%) replaced.
QString ExpandExportName(const QString &name, const ExportNameValues &values);

// A sheet name a workbook accepts: []:*?/\ replaced by "_", cut to 31
// characters, " (2)", " (3)"... added when `taken` has it already
// (case-insensitively), "Statement" when empty. The name is added to `taken`.
QString UniqueSheetName(const QString &name, QStringList &taken);

// The English then the local header row of `format` on the current sheet,
// each in bold and only when one of its headers is set. Returns the rows written.
int WriteExportHeaderRows(const ExportFormat &format, WorkbookBuffer &workbook);

// The export query: the 47 fields in slot order, then idbeneficiaire,
// nomsociete, nomartiste and qteiszero; parameters :idbeneficiaire, :idsociete.
QString StatementExportQuery();

// Writes the workbook of one payee's lines for one company from the run
// `request.idCalculation`, refused when the work tables hold another
// (requireShownCalculation). Nothing is saved on error; an existing file then stays as
// it was. Throws on failure; a format missing parts is reported and nothing
// is written.
void ExportStatementToExcel(db::Connection &c, const StatementExportRequest &request, int idbeneficiaire,
                            int idsociete, const StatementExportFeedback &feedback = {});

} // namespace zelmo::royaltystatements
