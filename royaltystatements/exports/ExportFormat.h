#pragma once

#include "appcore/core/UserInteraction.h"

#include <QChar>
#include <QList>
#include <QString>

#include <array>

namespace zelmo::royaltystatements
{

// One of the known line fields a statement workbook can show, and how the
// chosen format shows it.
struct ExportFieldSlot {
    const char *name = "";
    char type = 's'; // b boolean, d date, f float, i integer, s text
    int column = 0;  // 1-based; 0: not exported
    QString header;
    QString headerEn;
    QString numberFormat;
    bool percent = false; // the format holds "%": values are divided by 100
    bool total = false;
    int width = 0;
};

constexpr int kExportFieldCount = 47;

// What a ".fed" file says about a statement workbook.
struct ExportFormat {
    QString type; // "xls" or "csv" (first three characters of the file's)
    QChar delimiter = QLatin1Char(';');
    bool summary = false;
    QString summaryTabName;
    QString summaryFileName;
    QString statementFileName;
    QString statementTabName;
    std::array<ExportFieldSlot, kExportFieldCount> fields;

    ExportFormat();
    // The slot named `name` (lower case), nullptr when none.
    ExportFieldSlot *slot(const QString &name);
};

// A format of the chooser: its name and its file (without folder).
struct ExportFormatItem {
    QString name;
    QString file;
};

// The ".fed" files of `folder` that name a format, sorted by name in the
// locale's order, case-insensitively. A file that cannot be read as XML is
// reported ("Problème à la lecture de ...") and left out; one whose first
// line is no XML declaration is left out silently.
QList<ExportFormatItem> LoadExportFormats(const QString &folder, UserInteraction &interaction);

// Reads `folder` + `file` into `format`, reset first. Each missing part is
// reported at once ("Il manque ...") and the reading goes on; returns false
// when anything was missing. A file that cannot be read or parsed throws.
bool ParseExportFormat(const QString &folder, const QString &file, ExportFormat &format,
                       UserInteraction &interaction);

} // namespace zelmo::royaltystatements
