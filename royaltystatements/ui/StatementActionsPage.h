#pragma once

#include "royaltystatements/wizard/BeneficiaryActions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace zelmo::royaltystatements
{

// The statement wizard's actions page: the exports (PDF, workbook in a
// format, their folder), the closing, the e-mail and the bank transfer to
// run on the ticked rows. What no registered service provides is disabled.
class StatementActionsPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatementActionsPage(QWidget *parent = nullptr);

    ChosenActions chosenActions() const;
    // At least one box ticked, the bank transfer included.
    bool anyActionTicked() const;
    // The workbook export is ticked without a format.
    bool lacksExportFormat() const;
    QString exportFolder() const;
    QString exportFormat() const;
    // The format list and the folder are enabled by the exports ticked.
    void updateEnabled();

signals:
    // A box was ticked or unticked by the user.
    void actionsChanged();

private:
    QCheckBox *ckExportPDF = nullptr;
    QCheckBox *ckExportExcel = nullptr;
    QComboBox *cbFormatsExport = nullptr;
    QLineEdit *EPdfPath = nullptr;
    QToolButton *BPdfPath = nullptr;
    QCheckBox *ckCloturer = nullptr;
    QCheckBox *ckEnvoyerParEmail = nullptr;
    QCheckBox *ckVirementsBancaires = nullptr;
};

} // namespace zelmo::royaltystatements
