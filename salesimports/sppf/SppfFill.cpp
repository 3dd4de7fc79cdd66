/*
 * Adds up the declared units per workbook line and writes them into the SPPF workbooks chosen by
 * the user. The rows of each matching query are first reduced to a map from line to counts, with
 * rows that cannot be declared sent to a callback; the counts are then put in the half-year cells
 * and the workbook is saved. Releases and titles follow the same path one after the other and
 * share one error workbook. The column positions and header rows come from the analysis, which
 * therefore has to have read the same files.
 */
#include "salesimports/sppf/SppfFill.h"

#include "appcore/data/RowSource.h"
#include "appcore/export/QelExporter.h"
#include "salesimports/sppf/XlsxCellPatcher.h"

#include <QFileInfo>

#include <limits>
#include <set>

namespace zelmo::salesimports
{

namespace
{

// A field absent from the query counts as no units.
qint64 units(const RowSource &rows, int row, int field)
{
    return field < 0 ? 0 : rows.value(row, field).toInt64();
}

// Skips a column the workbook does not have, and a cell that already holds a non-zero integer.
// Without overwrite, a cell holding 12 thus keeps 12 even if the count is 15.
void writeCount(XlsxCellPatcher &workbook, int row, int column, qint32 value)
{
    if (column < 0 || workbook.holdsNonZeroInteger(row, column))
        return;
    workbook.setNumber(row, column, value);
}

// Clears the given columns from firstRow to the last row, including lines that receive no count,
// so that no figure of an earlier fill remains there. It has to run before writeCount, which would
// otherwise keep the old figures.
void zeroRows(XlsxCellPatcher &workbook, int firstRow, std::initializer_list<int> columns)
{
    for (int r = firstRow, last = workbook.lastRow(); r <= last; ++r)
        for (int c : columns)
            if (c >= 0)
                workbook.setNumber(r, c, 0, false);
}

} // namespace

void addUnits(qint32 &sum, qint64 amount, int ligne)
{
    // The sum is made in 64 bits so that the overflow can be seen: 2147483000 + 648 gives
    // 2147483648, one past the limit, and throws. `sum` is changed only after the test, and the
    // lower limit is tested too because quantities may be negative.
    const qint64 total = qint64(sum) + amount;
    if (total > std::numeric_limits<qint32>::max() || total < std::numeric_limits<qint32>::min())
        throw SppfCountOverflow(
            QStringLiteral("Dépassement de capacité : la somme des quantités de la ligne %1 "
                           "dépasse 2147483647")
                .arg(ligne));
    sum = qint32(total);
}

SppfLineCounts countReleases(const RowSource &releases,
                             const std::function<void(const QString &, const QString &)> &errorRow)
{
    const int fId = releases.fieldIndex(QStringLiteral("idsupport"));
    const int fError = releases.fieldIndex(QStringLiteral("iserror"));
    const int fLigne = releases.fieldIndex(QStringLiteral("ligne"));
    const int fDeclare = releases.fieldIndex(QStringLiteral("declarsppf"));
    const int fNom = releases.fieldIndex(QStringLiteral("nomsupp"));
    const int fEan = releases.fieldIndex(QStringLiteral("codeean"));
    const int fDig1 = releases.fieldIndex(QStringLiteral("qtedigsem1"));
    const int fDig2 = releases.fieldIndex(QStringLiteral("qtedigsem2"));
    const int fPhys1 = releases.fieldIndex(QStringLiteral("qtephyssem1"));
    const int fPhys2 = releases.fieldIndex(QStringLiteral("qtephyssem2"));
    SppfLineCounts counts;
    std::set<qint64> counted;
    for (int r = 0; r < releases.rowCount(); ++r) {
        // Tested before the line number: an error row has none, so the next test would drop it
        // without reporting it.
        if (releases.value(r, fError).toBool()) {
            errorRow(releases.value(r, fNom).toString(), releases.value(r, fEan).toString());
            continue;
        }
        const Variant ligne = releases.value(r, fLigne);
        if (ligne.isEmptyOrNull() || !releases.value(r, fDeclare).toBool())
            continue;
        if (!counted.insert(releases.value(r, fId).toInt64()).second)
            continue;
        const int line = ligne.toInt();
        // A new line starts with four zeros. Releases that share a line add up: 30 and 12 units
        // give 42.
        TCounts &c = counts[line];
        addUnits(c.digs1, units(releases, r, fDig1), line);
        addUnits(c.digs2, units(releases, r, fDig2), line);
        addUnits(c.phys1, units(releases, r, fPhys1), line);
        addUnits(c.phys2, units(releases, r, fPhys2), line);
    }
    return counts;
}

// Same walk as countReleases, but a repeated title is reported instead of skipped, and the
// physical counts stay at 0 since titles have only digital units.
SppfLineCounts countTitles(const RowSource &titles,
                           const std::function<void(const QString &, const QString &)> &errorRow)
{
    const int fId = titles.fieldIndex(QStringLiteral("idtitre"));
    const int fError = titles.fieldIndex(QStringLiteral("iserror"));
    const int fLigne = titles.fieldIndex(QStringLiteral("ligne"));
    const int fDeclare = titles.fieldIndex(QStringLiteral("declarsppf"));
    const int fNom = titles.fieldIndex(QStringLiteral("nom"));
    const int fIsrc = titles.fieldIndex(QStringLiteral("isrc"));
    const int fDig1 = titles.fieldIndex(QStringLiteral("qtedigsem1"));
    const int fDig2 = titles.fieldIndex(QStringLiteral("qtedigsem2"));
    SppfLineCounts counts;
    std::set<qint64> counted;
    for (int r = 0; r < titles.rowCount(); ++r) {
        // Covers the declared titles without a line, which the next test would otherwise drop
        // unreported.
        if (titles.value(r, fError).toBool()) {
            errorRow(titles.value(r, fNom).toString(), titles.value(r, fIsrc).toString());
            continue;
        }
        const Variant ligne = titles.value(r, fLigne);
        if (ligne.isEmptyOrNull() || !titles.value(r, fDeclare).toBool())
            continue;
        // A title's units are declared once; its other rows are for the
        // user to resolve, as declaring them too would count its units twice.
        if (!counted.insert(titles.value(r, fId).toInt64()).second) {
            // One report per extra row: a title matched to three lines is counted on the first and
            // reported twice.
            errorRow(titles.value(r, fNom).toString(), titles.value(r, fIsrc).toString());
            continue;
        }
        const int line = ligne.toInt();
        TCounts &c = counts[line];
        addUnits(c.digs1, units(titles, r, fDig1), line);
        addUnits(c.digs2, units(titles, r, fDig2), line);
    }
    return counts;
}

// The releases workbook is saved before the titles workbook is opened, so an exception during the
// titles leaves the first one filled. The error workbook comes last because both steps add to it.
SppfFillOutcome fillSppfWorkbooks(const SppfFillRequest &request)
{
    SppfFillOutcome outcome;
    TQelExporter errors;
    errors.FWantExcel = true;
    errors.FFileName = request.errorWorkbook;
    errors.AddString(QStringLiteral("titre"), QStringLiteral("Titre"));
    errors.AddString(QStringLiteral("isrc"), QStringLiteral("ISRC"));
    errors.AddString(QStringLiteral("support"), QStringLiteral("Support"));
    errors.AddString(QStringLiteral("upc"), QStringLiteral("UPC"));
    errors.WriteHeader();
    // Fills two of the four columns: "titre" and "isrc" for a title, "support" and "upc" for a
    // release. It also sets the flag that decides whether the error workbook is saved.
    const auto errorLine = [&](const char *nameToken, const QString &name, const char *codeToken,
                               const QString &code) {
        errors.NewLine();
        errors.SetValue(QString::fromLatin1(nameToken), name);
        errors.SetValue(QString::fromLatin1(codeToken), code);
        outcome.errorsFound = true;
    };

    const SppfAnalysisResult &analysis = request.analysis;
    if (!request.files.supports.isEmpty()) {
        // A refused workbook is named in the outcome. One whose query was not opened is passed
        // over without being named.
        if (analysis.supportsRefused) {
            outcome.leftUntouched << request.files.supports;
        } else if (request.releases) {
            XlsxCellPatcher workbook(request.files.supports);
            const SppfLineCounts counts =
                countReleases(*request.releases, [&](const QString &nom, const QString &ean) {
                    errorLine("support", nom, "upc", ean);
                });
            const auto &col = analysis.supportsColumns.column;
            if (request.overwrite)
                zeroRows(workbook, analysis.headerS + 1,
                         {col[SppfPhysS1], col[SppfPhysS2], col[SppfDigS1], col[SppfDigS2]});
            for (const auto &[ligne, c] : counts) {
                writeCount(workbook, ligne - 1, col[SppfPhysS1], c.phys1);
                writeCount(workbook, ligne - 1, col[SppfPhysS2], c.phys2);
                writeCount(workbook, ligne - 1, col[SppfDigS1], c.digs1);
                writeCount(workbook, ligne - 1, col[SppfDigS2], c.digs2);
            }
            workbook.save();
        }
    }

    if (!request.files.titres.isEmpty()) {
        if (analysis.titresRefused) {
            outcome.leftUntouched << request.files.titres;
        } else if (request.titles) {
            XlsxCellPatcher workbook(request.files.titres);
            // Only the two digital columns exist here, at fixed positions, while those of the
            // releases were found by the analysis.
            if (request.overwrite)
                zeroRows(workbook, analysis.headerT + 1, {SppfTitresDigS1Column, SppfTitresDigS2Column});
            const SppfLineCounts counts =
                countTitles(*request.titles, [&](const QString &nom, const QString &isrc) {
                    errorLine("titre", nom, "isrc", isrc);
                });
            for (const auto &[ligne, c] : counts) {
                writeCount(workbook, ligne - 1, SppfTitresDigS1Column, c.digs1);
                writeCount(workbook, ligne - 1, SppfTitresDigS2Column, c.digs2);
            }
            workbook.save();
        }
    }

    if (outcome.errorsFound)
        errors.SaveFile();
    return outcome;
}

QString sppfFillMessage(const SppfFillOutcome &outcome, const QString &errorWorkbook)
{
    // asprintf reads a %s argument as UTF-8, hence the conversion of the path.
    QString message =
        outcome.errorsFound
            ? QString::asprintf("Des erreurs ont été trouvées, vous pouvez les consulter ici : %s",
                                errorWorkbook.toUtf8().constData())
            : QStringLiteral("Traitement terminé");
    // Added after either message, since a refused workbook is not itself counted as an error.
    for (const QString &path : outcome.leftUntouched)
        message += QStringLiteral("\r\nLe fichier %1 n'est pas compatible : il n'a pas été rempli.")
                       .arg(QFileInfo(path).fileName());
    return message;
}

} // namespace zelmo::salesimports
