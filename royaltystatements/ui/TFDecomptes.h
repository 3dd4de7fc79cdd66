#pragma once

#include "royaltystatements/wizard/BeneficiaryActions.h"
#include "royaltystatements/wizard/StatementServices.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace zelmo
{
class MemoryRowSource;
class ResultRowSource;
namespace db
{
class Connection;
}
namespace ui
{
class DateEdit;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::royaltystatements
{

class StatementProgressPage;
class StatementRun;
class RowButtonsDelegate;

// What the statement wizard works with: the main connection, its runs and
// the data module's services it calls.
struct StatementWizardContext {
    db::Connection *connection = nullptr;
    std::function<std::unique_ptr<StatementRun>(QObject *parent)> makeRun;
    bool developerMode = false;
    std::function<bool()> reloadStatementsCode;
    // Today's date (period shortcuts, statement date); a test seam.
    std::function<QDate()> today;
};

// "Décomptes de royalties": the payees and the period, the calculation run,
// the results per payee and company with the statement options, and the
// actions run on the ticked rows (PDF, workbook, e-mail, closing).
class TFDecomptes : public QWidget
{
    Q_OBJECT
public:
    enum class WizardButton { Back, Next, Cancel, Finish };

    explicit TFDecomptes(StatementWizardContext context, QWidget *parent = nullptr);
    ~TFDecomptes() override;

    enum class Page { Welcome, Progress, Summary, Actions, Progress2, AllDone, Debug, Errors };

    // The window's parts stay private: tests reach a page here, a widget by
    // its object name (findChild), and the rows behind the grids below.
    QWidget *page(Page which) const;
    // The welcome page's payees, the summary's rows, the calculation's errors.
    MemoryRowSource *payeeChoices() const { return qPreBenef; }
    MemoryRowSource *summaryRows() const { return qBenef; }
    ResultRowSource *errorRows() const { return qErrors; }

    bool isPageVisible(QWidget *page) const;
    QWidget *currentPage() const;

    // The wizard's buttons: default navigation unless handled here.
    void WizardButtonClick(WizardButton button);
    // Tool buttons and info panel per page.
    void WizardPageChanged();
    // The results the work tables hold, on the summary page.
    void OpenCalculationResults();
    void ckExportExcelClick();

    // Selection buttons of the welcome and summary grids.
    void preBenefAll();
    void preBenefNone();
    void preBenefSelection();
    void resumeAll();
    void resumeNone();
    void resumeSelection();
    void setLastQuarter();
    void setLastSemester();

    // "Pay ?" buttons of a summary row: 0 "Non", 1 "Seuil", 2 "Payer".
    void payButtonClick(int sourceRow, int button);
    // "Aperçu" buttons of a summary row: 0 preview, 1 e-mail.
    void previewButtonClick(int sourceRow, int button);
    void summaryDoubleClick(int sourceRow);
    void errorDoubleClick(int sourceRow);
    void debugFilterChanged();
    void showErrorsPage();
    void showDebugPage();
    void openPreFlightChecks();
    void writeSynthesis();

    // The statement options and the run the results come from.
    StatementOptions statementOptions() const;
    StatementRow summaryRow(int sourceRow) const;
    bool isLoopRunning() const { return m_loopRunning; }
    // The actions' steps; tests replace them.
    BeneficiaryActionSteps actionSteps;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Pages, in order.
    QWidget *pgWelcome = nullptr;
    StatementProgressPage *pgProgress = nullptr;
    QWidget *pgSummary = nullptr;
    QWidget *pgActions = nullptr;
    QWidget *pgProgress2 = nullptr;
    QWidget *pgAllDone = nullptr;
    QWidget *pgDebug = nullptr;
    QWidget *pgErrors = nullptr;

    QStackedWidget *pages = nullptr;
    QLabel *lPageTitle = nullptr;
    QPushButton *BBack = nullptr;
    QPushButton *BNext = nullptr;
    QPushButton *BCancel = nullptr;
    QPushButton *BFinish = nullptr;
    QPushButton *BShowErrors = nullptr;
    QPushButton *BSynthesis = nullptr;
    QPushButton *BDebug = nullptr;
    QPushButton *BReloadCode = nullptr;
    QPushButton *BPreFlightChecks = nullptr;
    QWidget *infoPanel = nullptr;
    QLabel *lInfoLink = nullptr;

    // Welcome.
    QRadioButton *rbPrintFromLastClosure = nullptr;
    QRadioButton *rbRecalculate = nullptr;
    QToolButton *BOpenResults = nullptr;
    ui::DateEdit *EDateMin = nullptr;
    ui::DateEdit *EDateMax = nullptr;
    QPushButton *BLastQuarter = nullptr;
    QPushButton *BLastSemester = nullptr;
    ui::GridView *vPreBenef = nullptr;
    QPushButton *BPreNone = nullptr;
    QPushButton *BPreSelection = nullptr;
    QPushButton *BPreAll = nullptr;
    QCheckBox *ckUseNewCalculator = nullptr;

    // Summary.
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

    // Actions.
    QCheckBox *ckExportPDF = nullptr;
    QCheckBox *ckExportExcel = nullptr;
    QComboBox *cbFormatsExport = nullptr;
    QLineEdit *EPdfPath = nullptr;
    QToolButton *BPdfPath = nullptr;
    QCheckBox *ckCloturer = nullptr;
    QCheckBox *ckEnvoyerParEmail = nullptr;
    QCheckBox *ckVirementsBancaires = nullptr;

    // Progress 2, debug, errors.
    QPlainTextEdit *mLog2 = nullptr;
    QProgressBar *pb2 = nullptr;
    ui::GridView *vDebug = nullptr;
    QLineEdit *EFilter = nullptr;
    ui::GridView *vErrors = nullptr;

    // The rows behind the grids.
    MemoryRowSource *qPreBenef = nullptr;
    MemoryRowSource *qBenef = nullptr;
    ResultRowSource *qDebugList = nullptr;
    ResultRowSource *qErrors = nullptr;

    QWidget *buildWelcome();
    QWidget *buildSummary();
    QWidget *buildActions();
    QWidget *buildProgress2();
    QWidget *buildAllDone();
    QWidget *buildDebug();
    QWidget *buildErrors();
    void setPageVisible(QWidget *page, bool visible);
    void setCurrentPage(QWidget *page);
    void navigate(int direction);
    void openPayeeList();
    void startRun();
    void runFinished(bool succeeded);
    void runActions();
    void reopenErrors();
    void showGroupRows();
    static void showMessagesWhole(ui::GridView *grid, const QString &field);
    void setPayment(int sourceRow, PaymentChoice choice);
    void defaultSteps();
    void loadSettings();
    void saveSettings() const;
    QDate today() const;
    bool runIsActive() const;
    void closeWizard();

    StatementWizardContext m_context;
    std::unique_ptr<StatementRun> m_run;
    RowButtonsDelegate *m_payButtons = nullptr;
    RowButtonsDelegate *m_previewButtons = nullptr;
    QList<QWidget *> m_order;
    QList<QWidget *> m_hidden;
    int m_idCalculation = 0;
    QDate m_runStart;
    QDate m_runEnd;
    bool m_loopRunning = false;
    bool m_closeRequested = false;
    bool m_placed = false;
    QMetaObject::Connection m_expandOnReset;
    QMetaObject::Connection m_expandOnLayout;
};

} // namespace zelmo::royaltystatements
