/*
 * Exports one payee's lines for one company to an .xlsx statement laid out by a chosen format. The
 * format is parsed first, then the payee's name, the run's period and the lines are read from the
 * work tables. Column i of the query feeds slot i of the format, so the query's column order, the
 * slot order and the arrays of styles and sums must stay in step. Sheet and file names are
 * templates filled from a query row. Files are saved only at the very end.
 */
#include "royaltystatements/exports/ExportStatementToExcel.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/PathRoutines.h"
#include "appcore/core/TextRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/db/Query.h"
#include "appcore/export/WorkbookBuffer.h"
#include "royaltystatements/run/ShownCalculation.h"

#include <QDate>

#include <optional>
#include <stdexcept>

namespace zelmo::royaltystatements
{

namespace
{

// The 47 fields in slot order, then what the names and the quantity need.
const char *const kExportSql = R"(
SELECT v.brutad, v.qte, coalesce(s.nom, '') AS nomsupport, v.datevente, v.idtmpven, v.idcontrat,
       v.baseprix, v.brut, v.coeff, v.equivalence, v.montant, v.pays, v.prix, v.prixu, v.prorata,
       v.proratad, v.proratan, v.provenance, v.qteaj, coalesce(s.ref, '') AS refsupport, v.retours,
       v.supportcourt, v.taux, v.typesupport, v.pubindicator, v.isstream, v.typedistrib, v.issynchro,
       v.titles, v.debug, b.nombenef, c.nom AS nomcontrat, coalesce(bp.libelle, '?') AS libbaseprix,
       coalesce(p.nom, '') AS nomprojet, coalesce(p.label, '') AS labelprojet,
       coalesce(p.interprete, '') AS interpreteprojet, v.brutad - v.retours AS montantnet,
       coalesce(s.label, '') AS labelsupport, coalesce(s.interprete, '') AS interpretesupport,
       coalesce(t.label, '') AS labeltitre, coalesce(t.interprete, '') AS interpretetitre,
       coalesce(t.nom, '') AS nomtitre, coalesce(t.isrc, '') AS isrctitre,
       coalesce(nullif(s.codeean, ''), nullif(t.upc, ''), '') AS upcsupport,
       coalesce(nullif(t.interprete, ''), nullif(s.interprete, ''), '') AS tors_artist,
       v.drm, d.nom AS nomdistributeur,
       b.idbeneficiaire, so.nom AS nomsociete, coalesce(a.nom, '') AS nomartiste, v.qteiszero
  FROM (SELECT idbeneficiaire, idcontrat, min(nombenef) AS nombenef, min(idartist) AS idartist
          FROM tmpbenef WHERE idbeneficiaire = :idbeneficiaire GROUP BY idbeneficiaire, idcontrat) b
  JOIN tmpctr c ON c.idcontrat = b.idcontrat AND c.idsociete = :idsociete
  JOIN tmpven v ON v.idcontrat = b.idcontrat
  JOIN societes so ON so.idsociete = c.idsociete
  LEFT JOIN projets p ON p.idprojet = v.idprojet
  LEFT JOIN baseprix bp ON bp.idbaseprix = v.baseprix
  LEFT JOIN ventes ve ON ve.idvente = v.id
  LEFT JOIN supports s ON s.idsupport = ve.idsupport
  LEFT JOIN titres t ON t.idtitre = ve.idtitre
  LEFT JOIN distributeurs d ON d.iddistributeur = v.iddistributeur
  LEFT JOIN artists a ON a.idad = b.idartist
 ORDER BY v.idcontrat, v.idprojet, v.idtmpven)";

// Indexes 47 to 50 of the query, right after the format's fields. A new field must go before them
// in the select list and raise kExportFieldCount, otherwise these read the wrong columns.
enum ExtraColumn { kIdBeneficiaire = kExportFieldCount, kNomSociete, kNomArtiste, kQteIsZero };

// Clears the progress bar's caption and position however the export ends.
struct FeedbackReset {
    // A reference, so the feedback must outlive this object; the export passes its own parameter,
    // which does.
    const StatementExportFeedback &feedback;
    ~FeedbackReset()
    {
        // Calling an empty std::function throws, and an exception leaving a destructor ends the
        // program, hence the test.
        if (feedback.progress)
            feedback.progress(QString(), 0, 0);
    }
};

// Year first and without separators, so the text fits a file name and sorts by date. A null date
// gives an empty string, which makes its placeholder vanish from the name.
QString yyyymmdd(const Variant &date)
{
    return date.isNull() ? QString()
                         : datetime::toDate(date.toDateTime()).toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

QString StatementExportQuery()
{
    return QString::fromUtf8(kExportSql);
}

// Matching is case-sensitive and covers each occurrence. The result is raw text: callers still
// pass it through SanitizeFileName or UniqueSheetName, because the values can hold characters a
// name refuses.
QString ExpandExportName(const QString &name, const ExportNameValues &values)
{
    QString s = name;
    s.replace(QLatin1String("%nombenef%"), values.nombenef);
    s.replace(QLatin1String("%idbenef%"), values.idbenef);
    s.replace(QLatin1String("%nomsoc%"), values.nomsoc);
    s.replace(QLatin1String("%nomartiste%"), values.nomartiste);
    s.replace(QLatin1String("%nomcontrat%"), values.nomcontrat);
    s.replace(QLatin1String("%datedebut%"), values.datedebut);
    s.replace(QLatin1String("%datefin%"), values.datefin);
    return s;
}

// `taken` must be the one list kept for the workbook, since it is both read and extended here.
QString UniqueSheetName(const QString &name, QStringList &taken)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    QString base = name;
    for (QChar &c : base)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    // A workbook refuses a name that starts or ends with an apostrophe.
    while (base.startsWith(QLatin1Char('\'')))
        base.remove(0, 1);
    // The cut comes before the trailing apostrophes are removed, because cutting can leave an
    // apostrophe as the new last character.
    base = base.left(31);
    while (base.endsWith(QLatin1Char('\'')))
        base.chop(1);
    // Reached with an empty name too, for instance one made only of apostrophes.
    if (base.trimmed().isEmpty())
        base = QStringLiteral("Statement");
    QString candidate = base;
    // Numbering starts at 2, as the unnumbered name counts as the first.
    for (int n = 2; taken.contains(candidate, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The base gives way to the suffix so the total stays within 31: for a 31-character base,
        // " (2)" takes 4 and 27 are kept; from " (10)" on, 26 are kept.
        candidate = base.left(31 - suffix.size()) + suffix;
    }
    taken << candidate;
    return candidate;
}

// A language without any header leaves no blank row, so the lines that follow start on row 1, 2 or
// 3 of the sheet.
int WriteExportHeaderRows(const ExportFormat &format, WorkbookBuffer &workbook)
{
    int rows = 0;
    for (const bool english : {true, false}) {
        bool any = false;
        for (const ExportFieldSlot &s : format.fields) {
            const QString &header = english ? s.headerEn : s.header;
            if (s.column > 0 && !header.isEmpty()) {
                // The format counts columns from 1 and the workbook from 0.
                workbook.addText(s.column - 1, header);
                any = true;
            }
        }
        if (any) {
            workbook.setRowBold();
            workbook.endRow();
            ++rows;
        }
    }
    return rows;
}

void ExportStatementToExcel(db::Connection &c, const StatementExportRequest &request, int idbeneficiaire,
                            int idsociete, const StatementExportFeedback &feedback)
{
    if (request.formatFile.isEmpty()) {
        feedback.interaction->showMessage(QStringLiteral("Vous devez choisir un format d'export"),
                                          MessageKind::Warning);
        return;
    }
    const QString caption = QStringLiteral("Export Excel");
    if (feedback.progress)
        feedback.progress(caption, 0, 1);
    // Declared after the check for a missing format, so that early return leaves the progress bar
    // alone; from here on returns and exceptions both clear it.
    const FeedbackReset reset{feedback};

    ExportFormat format;
    if (!ParseExportFormat(request.formatFolder, request.formatFile, format, *feedback.interaction))
        return;
    // A file without its format element reads as complete but names nothing:
    // the workbook would be a nameless hidden file.
    if (format.statementFileName.trimmed().isEmpty())
        throw std::runtime_error("The export format " + request.formatFile.toStdString() +
                                 " names no statement workbook");

    // Read separately from the lines because the log needs the payee's name precisely when there
    // are no lines to take it from.
    db::Query name(c);
    name.setSql(
        QStringLiteral("SELECT MIN(c.datedebutdecompte) AS datedebutdecompte, b.nombenef FROM tmpbenef b "
                       "JOIN tmpctr c ON b.idcontrat = c.idcontrat WHERE b.idbeneficiaire = :idbeneficiaire "
                       "GROUP BY b.nombenef"));
    name.bind(QStringLiteral("idbeneficiaire"), idbeneficiaire);
    name.open();
    const QString nombenef = name.result().rowCount() > 0 ? name.result().text(0, 1) : QString();

    // The period the names show is the run's own, not the window's fields.
    db::Query run(c);
    run.setSql(QStringLiteral("SELECT forcedatedebut, datemin, datemax FROM tmpcalcul LIMIT 1"));
    run.open();
    ExportNameValues names;
    if (run.result().rowCount() > 0) {
        names.datedebut =
            run.result().value(0, 0).toBool() ? yyyymmdd(run.result().value(0, 1)) : QStringLiteral("XXXX");
        names.datefin = yyyymmdd(run.result().value(0, 2));
    }

    db::Query lines(c);
    lines.setSql(StatementExportQuery());
    lines.bind(QStringLiteral("idbeneficiaire"), idbeneficiaire);
    lines.bind(QStringLiteral("idsociete"), idsociete);
    lines.open();
    // Checked after the reads: a run that replaced the work tables just before them is then
    // refused, whereas an earlier check would leave a gap in which the tables could change.
    requireShownCalculation(c, request.idCalculation);
    const db::ResultSet &rs = lines.result();
    const int count = rs.rowCount();
    // A payee without lines is no error: it is logged and no workbook is written.
    if (count == 0) {
        if (feedback.log)
            feedback.log(QStringLiteral("Pas de droits pour cet ayant droit : %1").arg(nombenef));
        return;
    }
    if (feedback.progress)
        feedback.progress(caption, 0, count);

    // Starts from the run's period, shared by all rows, and adds what belongs to the given row.
    // Columns 30 and 31 are nombenef and nomcontrat in the query.
    const auto valuesOf = [&](int row) {
        ExportNameValues v = names;
        v.nombenef = rs.text(row, 30);
        v.idbenef = rs.text(row, kIdBeneficiaire);
        v.nomsoc = rs.text(row, kNomSociete);
        v.nomartiste = rs.text(row, kNomArtiste);
        v.nomcontrat = rs.text(row, 31);
        return v;
    };

    WorkbookBuffer statement;
    std::optional<WorkbookBuffer> summary;
    // Row 0 names the file, so a contract or artist placeholder takes the values of the first
    // line. Only the name is sanitized; the folder keeps its separators.
    const QString statementFile = AddTrailingBackslash(request.exportFolder) +
                                  SanitizeFileName(ExpandExportName(format.statementFileName, valuesOf(0))) +
                                  QStringLiteral(".xlsx");
    QString summaryFile;
    QStringList sheetNames;
    bool firstSheet = true;
    // Sheets must be opened through this function, as it keeps the list of used names and knows
    // whether the first sheet is still free.
    const auto newSheet = [&](const QString &sheetName) {
        const QString unique = UniqueSheetName(sheetName, sheetNames);
        if (firstSheet)
            statement.setSheetName(unique); // the workbook's own first sheet, so none stays empty
        else
            statement.addSheet(unique);
        firstSheet = false;
    };
    if (format.summary) {
        if (format.summaryTabName.isEmpty()) {
            summary.emplace();
            summaryFile = AddTrailingBackslash(request.startupDir) +
                          SanitizeFileName(ExpandExportName(format.summaryFileName, valuesOf(0))) +
                          QStringLiteral(".xlsx");
            summary->setSheetName(QStringLiteral("Summary"));
        } else {
            newSheet(ExpandExportName(format.summaryTabName, valuesOf(0)));
        }
    }

    // Styles are registered once per field rather than per cell; a field without a number format
    // keeps 0.
    std::array<int, kExportFieldCount> looks{};
    for (int i = 0; i < kExportFieldCount; ++i)
        if (!format.fields[i].numberFormat.isEmpty())
            looks[i] = statement.style(format.fields[i].numberFormat);

    // Tested on the template, because the placeholder is gone once the name is expanded.
    const bool sheetPerContract = format.statementTabName.contains(QLatin1String("%nomcontrat%"));
    newSheet(ExpandExportName(format.statementTabName, valuesOf(0)));
    WriteExportHeaderRows(format, statement);
    // What each column of the current sheet adds up to, for the totals' values.
    std::array<double, kExportFieldCount> sums{};
    // Starting from the first line's contract keeps row 0 from opening a second sheet. The query
    // sorts by idcontrat, so a contract's lines are contiguous and one comparison with the
    // previous value is enough.
    int contract = rs.value(0, 5).toInt();
    const int tauxColumn = 22;
    for (int row = 0; row < count; ++row) {
        if (feedback.progress)
            feedback.progress(caption, row + 1, count);
        const int lineContract = rs.value(row, 5).toInt();
        // This comes before the zero-rate test, so a contract whose lines are all hidden still
        // gets its sheet and headers.
        if (lineContract != contract) {
            contract = lineContract;
            if (sheetPerContract) {
                newSheet(ExpandExportName(format.statementTabName, valuesOf(row)));
                WriteExportHeaderRows(format, statement);
                // The totals go under the last sheet only, so the sums must restart with each
                // sheet. Without a sheet per contract they run over all lines.
                sums.fill(0);
            }
        }
        // A line with a null rate is kept: only a rate that is present and equal to 0 hides it.
        if (request.hideZeroRateLines && !rs.isNull(row, tauxColumn) &&
            rs.value(row, tauxColumn).toDouble() == 0)
            continue;
        for (int i = 0; i < kExportFieldCount; ++i) {
            const ExportFieldSlot &s = format.fields[i];
            // A null leaves the cell empty and adds nothing to the sum.
            if (s.column <= 0 || rs.isNull(row, i))
                continue;
            const int column = s.column - 1;
            const Variant value = rs.value(row, i);
            // The quantity ignores the slot's type and percent setting. When qteiszero is set, 0
            // is written and summed in place of the stored quantity.
            if (i == 1) { // qte
                const double qte =
                    rs.value(row, kQteIsZero).toBool() ? 0 : static_cast<double>(value.toInt64());
                statement.addNumber(column, qte, looks[i]);
                sums[i] += qte;
                continue;
            }
            switch (s.type) {
            case 'b':
                // False leaves the cell empty, so only true values stand out in the column.
                if (value.toBool())
                    statement.addBoolean(column, true, looks[i]);
                break;
            case 'd':
                statement.addDateTime(column, value.toDateTime(), looks[i]);
                break;
            case 'f': {
                // A spreadsheet multiplies by 100 when it shows a percent format: 12.5 is stored
                // as 0.125 and reads 12.5%. The sum adds the divided value, so the total fits the
                // same format.
                const double v = s.percent ? value.toDouble() / 100 : value.toDouble();
                statement.addNumber(column, v, looks[i]);
                sums[i] += v;
                break;
            }
            case 'i':
                statement.addNumber(column, static_cast<double>(value.toInt64()), looks[i]);
                sums[i] += static_cast<double>(value.toInt64());
                break;
            // Text, and any type letter not handled above. Like dates and booleans, it adds
            // nothing to the sum.
            default:
                statement.addText(column, value.toString(), looks[i]);
                break;
            }
        }
        statement.endRow();
    }

    // Totals under the last sheet's lines; each carries its sum so that a
    // reader which does not recalculate still shows it.
    const int lastRow = statement.rowCount();
    bool totals = false;
    for (int i = 0; i < kExportFieldCount; ++i) {
        const ExportFieldSlot &s = format.fields[i];
        if (s.column <= 0 || !s.total)
            continue;
        totals = true;
        const int column = s.column - 1;
        const QString letter = SpreadsheetColumnName(column);
        // lastRow was taken before this row was begun, so the range stops above the total and does
        // not include itself. Format column 3 with 12 rows written gives SUM(C2:C12).
        statement.addFormula(column,
                             QStringLiteral("SUM(") + letter + QStringLiteral("2:") + letter +
                                 QString::number(lastRow) + QLatin1Char(')'),
                             sums[i], looks[i]);
        if (s.width > 0)
            statement.setColumnWidth(column, s.width);
    }
    // Without a total column no row is closed, which avoids a blank last row.
    if (totals)
        statement.endRow();

    // Saving waits until all lines are converted, so an exception in the steps above leaves
    // existing files untouched.
    if (summary)
        summary->save(summaryFile);
    statement.save(statementFile);
}

} // namespace zelmo::royaltystatements
