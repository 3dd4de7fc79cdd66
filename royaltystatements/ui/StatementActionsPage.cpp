/*
 * Collects which actions the user wants run and where exports go. The constructor builds the boxes
 * and disables those whose service is not registered at that moment, so services must be
 * registered before the page is created. User clicks go out as actionsChanged; the owner then
 * reads the choices through the getters and calls updateEnabled to bring the dependent fields in
 * line.
 */
#include "royaltystatements/ui/StatementActionsPage.h"

#include "appcore/ui/main/MainActionRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelmo::royaltystatements
{

StatementActionsPage::StatementActionsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pgActions"));
    auto *layout = new QVBoxLayout(this);
    auto *exports = new QGroupBox(QStringLiteral("Exports"), this);
    ckExportPDF = new QCheckBox(QStringLiteral("Export PDF"), exports);
    ckExportPDF->setObjectName(QStringLiteral("ckExportPDF"));
    ckExportExcel = new QCheckBox(QStringLiteral("Export Excel"), exports);
    ckExportExcel->setObjectName(QStringLiteral("ckExportExcel"));
    cbFormatsExport = new QComboBox(exports);
    cbFormatsExport->setObjectName(QStringLiteral("cbFormatsExport"));
    EPdfPath = new QLineEdit(exports);
    EPdfPath->setObjectName(QStringLiteral("EPdfPath"));
    BPdfPath = new QToolButton(exports);
    BPdfPath->setObjectName(QStringLiteral("BPdfPath"));
    BPdfPath->setText(QStringLiteral("…"));
    {
        auto *l = new QFormLayout(exports);
        l->addRow(ckExportPDF);
        l->addRow(ckExportExcel);
        l->addRow(QStringLiteral("Format d'export"), cbFormatsExport);
        auto *path = new QHBoxLayout;
        path->addWidget(EPdfPath, 1);
        path->addWidget(BPdfPath);
        l->addRow(QStringLiteral("Chemin exports"), path);
    }
    layout->addWidget(exports);
    ckCloturer = new QCheckBox(QStringLiteral("Clôturer"), this);
    ckCloturer->setObjectName(QStringLiteral("ckCloturer"));
    ckEnvoyerParEmail = new QCheckBox(QStringLiteral("Envoyer par email"), this);
    ckEnvoyerParEmail->setObjectName(QStringLiteral("ckEnvoyerParEmail"));
    ckVirementsBancaires = new QCheckBox(QStringLiteral("Virement bancaire"), this);
    ckVirementsBancaires->setObjectName(QStringLiteral("ckVirementsBancaires"));
    // Nothing in this class enables the bank transfer again.
    ckVirementsBancaires->setEnabled(false);
    for (QCheckBox *b : {ckCloturer, ckEnvoyerParEmail, ckVirementsBancaires})
        layout->addWidget(b);
    layout->addStretch();
    // clicked fires for user clicks but not for setChecked, so ticking a box from code does not
    // emit actionsChanged.
    for (QCheckBox *b : {ckExportPDF, ckExportExcel, ckCloturer, ckEnvoyerParEmail, ckVirementsBancaires})
        connect(b, &QCheckBox::clicked, this, &StatementActionsPage::actionsChanged);
    connect(BPdfPath, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), EPdfPath->text());
        // Cancelling the dialog returns an empty string, and the path already typed stays.
        if (!folder.isEmpty())
            EPdfPath->setText(folder);
    });

    // Only a proposed path: the folder is not created here.
    EPdfPath->setText(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                          .filePath(QStringLiteral("Zelmo")));
    const StatementWorkbooks &workbooks = statementWorkbooks();
    // The loader is an optional function; calling an empty std::function would throw, and without
    // it the list stays empty.
    if (workbooks.loadExportFormats)
        cbFormatsExport->addItems(workbooks.loadExportFormats());
    // Adding items to an empty combo box selects the first one. Clearing that forces a deliberate
    // choice, which lacksExportFormat checks for.
    cbFormatsExport->setCurrentIndex(-1);
    // Without an Excel exporter the box cannot be ticked by the user, and the format list carries
    // the same explanation as its tooltip.
    if (!workbooks.exportStatementToExcel) {
        ckExportExcel->setEnabled(false);
        ckExportExcel->setToolTip(ui::kNotYetAvailable);
        cbFormatsExport->setToolTip(ui::kNotYetAvailable);
    }
    // PDF and e-mail both depend on the statement producer; closing stays available without it.
    if (!statementProducer())
        for (QCheckBox *b : {ckExportPDF, ckEnvoyerParEmail}) {
            b->setEnabled(false);
            b->setToolTip(ui::kNotYetAvailable);
        }
}

// A snapshot of the boxes. The export format and folder are not part of it and are read through
// exportFormat and exportFolder.
ChosenActions StatementActionsPage::chosenActions() const
{
    ChosenActions chosen;
    chosen.exportPdf = ckExportPDF->isChecked();
    chosen.exportExcel = ckExportExcel->isChecked();
    chosen.sendEmail = ckEnvoyerParEmail->isChecked();
    chosen.close = ckCloturer->isChecked();
    return chosen;
}

bool StatementActionsPage::anyActionTicked() const
{
    return ckExportPDF->isChecked() || ckExportExcel->isChecked() || ckCloturer->isChecked() ||
           ckEnvoyerParEmail->isChecked() || ckVirementsBancaires->isChecked();
}

bool StatementActionsPage::lacksExportFormat() const
{
    // Index -1 means no format is chosen; it matters only while the Excel export is ticked.
    return ckExportExcel->isChecked() && cbFormatsExport->currentIndex() < 0;
}

QString StatementActionsPage::exportFolder() const
{
    return EPdfPath->text();
}

// Empty while no format is selected.
QString StatementActionsPage::exportFormat() const
{
    return cbFormatsExport->currentText();
}

// The format matters to Excel alone, the folder to either export: with only PDF ticked, the folder
// is editable and the format list is not. The page does not call this itself, so the owner must do
// so after a change.
void StatementActionsPage::updateEnabled()
{
    cbFormatsExport->setEnabled(ckExportExcel->isChecked());
    EPdfPath->setEnabled(ckExportPDF->isChecked() || ckExportExcel->isChecked());
    BPdfPath->setEnabled(EPdfPath->isEnabled());
}

} // namespace zelmo::royaltystatements
