/*
 * Recreates two temporary tables, reads the chosen SPPF workbooks and copies their rows into those
 * tables, where the matching queries find them. The releases workbook is handled first and the
 * titles workbook second; each is checked for its columns or header before any row is read, and a
 * refusal is recorded in the result and shown to the user. The feedback object receives progress
 * during the reading and a notice once a table is ready, and the result keeps the cell positions
 * needed to fill the workbooks later.
 */
#include "salesimports/sppf/SppfAnalysis.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/CopyIn.h"
#include "salesimports/catalogue/SheetAccess.h"
#include "salesimports/sppf/SppfQueries.h"

#include <QFileInfo>

#include <vector>

namespace zelmo::salesimports
{

namespace
{

Variant text(const QString &value)
{
    return Variant(value);
}

// The id and codesppfgood columns are left out of the COPY: the first takes its serial default,
// the second stays null. The lower-case table name is the one PostgreSQL stores for the unquoted
// tmpSupportsSppf.
void loadSupports(db::Connection &connection, const std::vector<SppfSupportRow> &rows)
{
    db::CopyIn copy(connection, QStringLiteral("tmpsupportssppf"),
                    {QStringLiteral("codeean"), QStringLiteral("codesppf"), QStringLiteral("nom"),
                     QStringLiteral("ref"), QStringLiteral("ligne")});
    for (const SppfSupportRow &r : rows)
        copy.writeRow({text(r.codeean), text(r.codesppf), text(r.nom), text(r.ref), Variant(r.ligne)});
    // The COPY has to be ended before the connection can run another statement. ANALYZE is then
    // needed because autovacuum does not gather statistics on temporary tables, and the planner
    // would otherwise guess their size when joining them.
    copy.finish();
    connection.exec(QStringLiteral("ANALYZE tmpSupportsSppf"));
}

void loadTitres(db::Connection &connection, const std::vector<SppfTitreRow> &rows)
{
    db::CopyIn copy(connection, QStringLiteral("tmptitressppf"),
                    {QStringLiteral("codeisrc"), QStringLiteral("codesppf"), QStringLiteral("nom"),
                     QStringLiteral("artist"), QStringLiteral("ligne")});
    for (const SppfTitreRow &r : rows)
        copy.writeRow({text(r.codeisrc), text(r.codesppf), text(r.nom), text(r.artist), Variant(r.ligne)});
    copy.finish();
    connection.exec(QStringLiteral("ANALYZE tmpTitresSppf"));
}

} // namespace

SppfAnalysisResult analyseSppfWorkbooks(db::Connection &connection, const SppfFiles &files,
                                        SppfAnalysisFeedback &feedback)
{
    SppfAnalysisResult result;
    // The tables are recreated even when no workbook was chosen, so rows of an earlier run cannot
    // be matched and the queries find both tables.
    for (const QString &statement : sppfWorkTablesSql())
        connection.exec(statement);

    if (!files.supports.isEmpty()) {
        feedback.info(QStringLiteral("Lecture du fichier SPPF des supports..."));
        FirstSheet sheet(files.supports);
        result.supportsColumns = findSupportsColumns(sheet);
        const QStringList missing = result.supportsColumns.missing();
        // One message per absent column comes first, then a single one that refuses the whole
        // workbook.
        for (const QString &pattern : missing)
            feedback.interaction().showMessage(
                QStringLiteral("Supports SPPF : il manque la colonne ") + pattern, MessageKind::Warning);
        if (!missing.isEmpty()) {
            result.supportsRefused = true;
            feedback.interaction().showMessage(QStringLiteral("Le fichier SPPF des supports ") +
                                                   QFileInfo(files.supports).fileName() +
                                                   QStringLiteral(" n'est pas compatible."),
                                               MessageKind::Warning);
        } else {
            result.headerS = SppfSupportsHeaderRow;
            const auto rows = readSupportsRows(sheet, result.supportsColumns, [&](int row, int last) {
                if (row % 100 == 0)
                    feedback.info(QString::asprintf("Ajout des supports SPPF %d/%d", row, last));
                feedback.keepAlive();
            });
            loadSupports(connection, rows);
            feedback.info(QStringLiteral("Association des supports..."));
            result.supportsLoaded = true;
            // The flag is set and the rows are in the table before this call, so the window may
            // query them while the titles are still to be read.
            feedback.supportsLoaded();
        }
    }

    if (!files.titres.isEmpty()) {
        feedback.info(QStringLiteral("Lecture du fichier SPPF des titres..."));
        FirstSheet sheet(files.titres);
        result.headerT = 0;
        const int header = findTitresHeader(sheet);
        if (header < 0) {
            result.titresRefused = true;
            feedback.interaction().showMessage(QStringLiteral("Le fichier SPPF des titres ") +
                                                   QFileInfo(files.titres).fileName() +
                                                   QStringLiteral(" n'est pas compatible."),
                                               MessageKind::Warning);
            // The titles are the last step, so leaving here loses nothing: the result already
            // holds what was found for the releases.
            return result;
        }
        result.headerT = header;
        const int lastRow = sheet.lastRow();
        feedback.titlesProgressMaximum(lastRow);
        // The bar moves about 200 times whatever the size: 5000 rows give a step of 25. Below 200
        // rows the division would give 0, and row % step would then divide by zero.
        const int step = lastRow < 200 ? 1 : lastRow / 200;
        const auto rows = readTitresRows(sheet, header, [&](int row, int last) {
            if (row % step == 0)
                feedback.titlesProgress(row);
            if (row % 2000 == 0)
                feedback.info(QString::asprintf("Ajout des titres SPPF %d/%d", row, last));
            feedback.keepAlive();
        });
        feedback.titlesProgress(0);
        loadTitres(connection, rows);
        feedback.info(QStringLiteral("Association des titres..."));
        result.titresLoaded = true;
        feedback.titresLoaded();
    }
    return result;
}

} // namespace zelmo::salesimports
