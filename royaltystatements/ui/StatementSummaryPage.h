#pragma once

#include "royaltystatements/wizard/StatementServices.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelmo
{
class MemoryRowSource;
namespace db
{
class ResultSet;
}
namespace ui
{
class DateEdit;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::royaltystatements
{

class RowButtonsDelegate;

// The statement wizard's summary page: the time the run took, the
// statements' options, and one row per payee and company of the run, with
// its tick, its payment choice ("Pay ?") and its preview buttons, grouped
// by company.
class StatementSummaryPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatementSummaryPage(QWidget *parent = nullptr);

    // The rows of a run's results (selectSummaryRows), every payment by
    // threshold and no row ticked.
    void showRows(const db::ResultSet &rs);
    MemoryRowSource *summaryRows() const { return qBenef; }
    StatementRow summaryRow(int sourceRow) const;
    // The ticked rows, in the source's order.
    QList<StatementRow> tickedRows() const;

    void setElapsedText(const QString &text);
    // The period of the run the rows come from (runPeriodText).
    void setRunPeriodText(const QString &text);
    void setStatementDate(const QDate &date);
    // Refuses a "Date du décompte" whose text is no date (checkTypedDate).
    bool checkStatementDate() const;
    // The options of the "Décompte" and "Options" boxes.
    void fillOptions(StatementOptions &options) const;
    // The rows' grid stops repainting while the actions loop works.
    void setRowsUpdatesEnabled(bool enabled);

    void selectAll();
    void selectNone();
    void selectSelected();
    // "Pay ?" buttons of a row: 0 "Non", 1 "Seuil", 2 "Payer".
    void payButtonClick(int sourceRow, int button);

signals:
    // "Aperçu" buttons of a row: 0 preview, 1 e-mail.
    void previewRequested(int sourceRow, int button);
    void rowDoubleClicked(int sourceRow);

private:
    void setPayment(int sourceRow, PaymentChoice choice);
    void showGroupRows();
    void fitColumns();

    QLabel *lTime2 = nullptr;
    QLabel *lRunPeriod = nullptr;
    QLineEdit *ESousTitre = nullptr;
    QLineEdit *ESousTitreEn = nullptr;
    ui::DateEdit *EDateDecompte = nullptr;
    QCheckBox *ckMasquerLignesATauxZero = nullptr;
    QCheckBox *ckMasquerLignesARemunerationNulle = nullptr;
    QCheckBox *ckShowSummary = nullptr;
    QComboBox *cbMode = nullptr;
    QCheckBox *ckSendEmailToRealAddress = nullptr;
    QCheckBox *ckViewPeriods = nullptr;
    ui::GridView *VResume = nullptr;
    QPushButton *BResumeNone = nullptr;
    QPushButton *BResumeAll = nullptr;
    QPushButton *BResumeSelection = nullptr;
    MemoryRowSource *qBenef = nullptr;
    RowButtonsDelegate *m_payButtons = nullptr;
    RowButtonsDelegate *m_previewButtons = nullptr;
    QMetaObject::Connection m_expandOnReset;
    QMetaObject::Connection m_expandOnLayout;
};

} // namespace zelmo::royaltystatements
