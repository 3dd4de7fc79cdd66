/*
 * Builds the accounts report from the database and opens it in an application-modal preview,
 * passing a PDF path with a fixed file name in the given folder. The widget only carries the
 * connection and the folder for this.
 */
#include "royaltystatements/ui/TFImprimeComptes.h"

#include "royaltystatements/printouts/AccountsReport.h"
#include "royaltystatements/ui/ReportPreview.h"

#include <QDateTime>
#include <QDir>

namespace zelmo::royaltystatements
{

TFImprimeComptes::TFImprimeComptes(db::Connection &connection, QString pdfFolder, QWidget *parent)
    : QWidget(parent), m_connection(connection), m_pdfFolder(std::move(pdfFolder))
{
    setObjectName(QStringLiteral("TFImprimeComptes"));
    setWindowTitle(QStringLiteral("Impression des comptes bénéficiaires"));
}

report::ReportDocument TFImprimeComptes::prepareReport()
{
    return BuildAccountsReport(m_connection, QDateTime::currentDateTime());
}

ReportPreview *TFImprimeComptes::ShowReport()
{
    ReportPreview *preview = showReportPreview(
        prepareReport(), QDir(m_pdfFolder).filePath(QStringLiteral("Solde des comptes.pdf")));
    preview->setWindowModality(Qt::ApplicationModal);
    // Ties this widget's life to the preview: callers must not use it once the preview is
    // destroyed.
    connect(preview, &QObject::destroyed, this, &QObject::deleteLater);
    return preview;
}

} // namespace zelmo::royaltystatements
