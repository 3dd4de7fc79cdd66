#pragma once

#include "royaltystatements/wizard/BeneficiaryActions.h"
#include "royaltystatements/wizard/StatementServices.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLayout;
class QPushButton;
class QStackedWidget;

namespace zelmo
{
class MemoryRowSource;
class ResultRowSource;
class Variant;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::royaltystatements
{

class StatementActionsLogPage;
class StatementActionsPage;
class StatementDebugPage;
class StatementErrorsPage;
class StatementPeriodPage;
class StatementProgressPage;
class StatementRun;
class StatementSummaryPage;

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
// actions run on the ticked rows (PDF, workbook, e-mail, closing). Each of
// these pages is a class of its own; the window holds them in their order,
// with the wizard's buttons, the run, the actions loop and the options kept
// per user.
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
    MemoryRowSource *payeeChoices() const;
    MemoryRowSource *summaryRows() const;
    ResultRowSource *errorRows() const;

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
    StatementPeriodPage *pgWelcome = nullptr;
    StatementProgressPage *pgProgress = nullptr;
    StatementSummaryPage *pgSummary = nullptr;
    StatementActionsPage *pgActions = nullptr;
    StatementActionsLogPage *pgProgress2 = nullptr;
    QWidget *pgAllDone = nullptr;
    StatementDebugPage *pgDebug = nullptr;
    StatementErrorsPage *pgErrors = nullptr;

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

    QLayout *buildButtons();
    QWidget *buildAllDone();
    void setPageVisible(QWidget *page, bool visible);
    void setCurrentPage(QWidget *page);
    void navigate(int direction);
    void startRun();
    void runFinished(bool succeeded);
    void runActions();
    // A card opened on a key of a summary or error row; a failure is shown.
    void openCard(const QString &field, const Variant &value);
    void defaultSteps();
    void loadSettings();
    void saveSettings() const;
    QDate today() const;
    bool runIsActive() const;
    void closeWizard();

    StatementWizardContext m_context;
    std::unique_ptr<StatementRun> m_run;
    QList<QWidget *> m_order;
    QList<QWidget *> m_hidden;
    int m_idCalculation = 0;
    QDate m_runStart;
    QDate m_runEnd;
    bool m_loopRunning = false;
    bool m_closeRequested = false;
    bool m_placed = false;
};

} // namespace zelmo::royaltystatements
