/*
 * Turns one summary row into a finished statement and delivers it on screen, as a PDF, or as a PDF
 * with a queued e-mail. ProduceStatement filters the action, then has PrepareStatement read the
 * work tables, check the run, lay out the pages and name the file. The preview goes through one
 * callback shared by the whole program, which must be registered before the first preview.
 */
#include "royaltystatements/statement/ProduceStatement.h"

#include "appcore/core/PathRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/services/Translations.h"
#include "royaltystatements/report/ReportFonts.h"
#include "royaltystatements/report/ReportPdfExport.h"
#include "royaltystatements/run/ShownCalculation.h"
#include "royaltystatements/statement/StatementDocument.h"
#include "royaltystatements/statement/StatementFunctions.h"
#include "royaltystatements/wizard/StatementEmail.h"

#include <stdexcept>

namespace zelmo::royaltystatements
{

// The payee's id keeps namesakes apart. The start date is left out, so two periods ending the same
// day give the same file name.
const char *const kStatementFileNameTemplate = "%nomsoc% - %datefin% - %nomartiste% - %nombenef% [%idbenef%]";

namespace
{

// Empty until registerStatementPreview fills it; a later registration replaces the earlier one.
StatementPreviewFn &previewHook()
{
    static StatementPreviewFn hook;
    return hook;
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

void registerStatementPreview(StatementPreviewFn preview)
{
    previewHook() = std::move(preview);
}

QString ExpandStatementFileName(const QString &fileNameTemplate, const StatementFileNameValues &v)
{
    QString out = fileNameTemplate;
    out.replace(QStringLiteral("%nombenef%"), v.nombenef);
    out.replace(QStringLiteral("%idbenef%"), v.idbenef);
    out.replace(QStringLiteral("%nomsoc%"), v.nomsoc);
    out.replace(QStringLiteral("%nomartiste%"), v.nomartiste);
    out.replace(QStringLiteral("%datedebut%"), v.datedebut);
    out.replace(QStringLiteral("%datefin%"), v.datefin);
    return out;
}

PreparedStatement PrepareStatement(db::Connection &c, const StatementOptions &options,
                                   const StatementRow &row)
{
    // A statement set in substitute faces would overflow its cells: refuse it.
    report::ensureReportFonts();
    StatementRequest q;
    q.idsociete = row.idsociete;
    q.idbeneficiaire = row.idbeneficiaire;
    q.choice = row.choice;
    q.orderNumber = row.orderNumber;
    // Any mode but Compact loads the detailed lines, Brouillon included.
    q.mode = options.mode.isEmpty() ? QStringLiteral("Détaillé") : options.mode;
    q.hideZeroRateLines = options.hideZeroRateLines;
    q.hideZeroPayLines = options.hideZeroPayLines;
    q.showSummary = options.showSummary;
    q.viewPeriods = options.viewPeriods;
    q.subtitle = options.subtitle;
    q.subtitleEn = options.subtitleEn;
    q.statementDate = options.statementDate.isValid()
                          ? options.statementDate.toString(QStringLiteral("dd/MM/yyyy"))
                          : QString();
    StatementData data = StatementData::load(c, q);
    // Checked after the load, so that a calculation replacing the work tables during the reads is
    // refused too.
    requireShownCalculation(c, options.idCalculation);
    // The row can turn English on but not off. The load copied the payee's own flag into the
    // settlement input, so it is set again here; otherwise the closing message could stay French
    // on an English statement.
    data.payee.enanglais = data.payee.enanglais || row.enanglais;
    data.settlementInput.english = data.payee.enanglais;

    Translations translations(c);
    translations.reload();
    const QString lang = statementLanguage(data.payee.enanglais);
    const StatementTranslator tr = [&translations, &lang](const QString &token) {
        return TRANSLATE(translations, lang, token);
    };
    PreparedStatement out;
    out.document = buildStatementDocument(data, q, tr);
    out.document.title = tr(QStringLiteral("Royalty statement"));
    out.document.subject = data.payee.enanglais ? options.subtitleEn : options.subtitle;
    out.document.author = data.company.nom;

    // The file's dates are the run's, not the wizard's date fields.
    const StatementFileNameValues values{
        data.payee.nom,
        QString::number(data.payee.idbeneficiaire),
        data.company.nom,
        data.payee.nomartiste,
        data.forcedStart ? data.periodStart.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("XXXX"),
        data.periodEnd.toString(QStringLiteral("yyyyMMdd"))};
    // For company Alpha, end 30 June 2024, artist Bee and payee Cee with id 12, this gives "Alpha
    // - 20240630 - Bee - Cee [12]".
    QString name = ExpandStatementFileName(QString::fromLatin1(kStatementFileNameTemplate), values);
    // The prefix keeps a draft from replacing the final PDF of the same payee and period.
    if (q.mode == QStringLiteral("Brouillon"))
        name = QStringLiteral("[br] ") + name;
    out.pdfPath =
        AddTrailingBackslash(options.exportFolder) + SanitizeFileName(name) + QStringLiteral(".pdf");
    return out;
}

void ProduceStatement(db::Connection &c, const StatementOptions &options, const StatementRow &row,
                      QChar action)
{
    if (action != QLatin1Char('A') && action != QLatin1Char('P') && action != QLatin1Char('M'))
        return;
    try {
        PreparedStatement s = PrepareStatement(c, options, row);
        if (action == QLatin1Char('A')) {
            if (!previewHook())
                throw std::runtime_error("L'aperçu des décomptes n'est pas disponible.");
            previewHook()(std::move(s.document), s.pdfPath);
            return;
        }
        report::writeReportPdf(s.document, s.pdfPath);
        // The e-mail is given the PDF's path, so it is queued only once the file is written.
        if (action == QLatin1Char('M'))
            QueueStatementEmail(c, row, s.document.title + QStringLiteral(" - ") + s.document.subject,
                                s.pdfPath, !options.sendEmailToRealAddress);
    } catch (const std::exception &e) {
        options.interaction->showMessage(errorText(e), MessageKind::Error);
        // Rethrown with its type intact, so the caller learns of the failure and need not show the
        // message again.
        throw;
    }
}

} // namespace zelmo::royaltystatements
