/*
 * Builds the card report of the payee whose id the caller puts in idbeneficiaire, and opens it in
 * an application-modal preview. The id must be set before ShowReport, which builds the report at
 * that moment; the widget deletes itself once the preview is destroyed.
 */
#include "royaltystatements/ui/TFImprimeFicheBenef.h"

#include "appcore/core/PathRoutines.h"
#include "royaltystatements/printouts/PayeeCardReport.h"
#include "royaltystatements/ui/ReportPreview.h"

#include <QDateTime>
#include <QDir>

namespace zelmo::royaltystatements
{

TFImprimeFicheBenef::TFImprimeFicheBenef(db::Connection &connection, QString pdfFolder, QWidget *parent)
    : QWidget(parent), m_connection(connection), m_pdfFolder(std::move(pdfFolder))
{
    setObjectName(QStringLiteral("TFImprimeFicheBenef"));
    setWindowTitle(QStringLiteral("Fiche bénéficiaire"));
}

report::ReportDocument TFImprimeFicheBenef::prepareReport()
{
    return BuildPayeeCardReport(m_connection, idbeneficiaire, QDateTime::currentDateTime());
}

ReportPreview *TFImprimeFicheBenef::ShowReport()
{
    report::ReportDocument document = prepareReport();
    // The title has to be read here, before the document is moved into the preview. An empty title
    // falls back on a fixed name.
    const QString file =
        SanitizeFileName(document.title.isEmpty() ? QStringLiteral("Fiche bénéficiaire") : document.title);
    ReportPreview *preview =
        showReportPreview(std::move(document), QDir(m_pdfFolder).filePath(file + QStringLiteral(".pdf")));
    preview->setWindowModality(Qt::ApplicationModal);
    connect(preview, &QObject::destroyed, this, &QObject::deleteLater);
    return preview;
}

} // namespace zelmo::royaltystatements
