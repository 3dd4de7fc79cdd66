/*
 * Declares a wizard window whose current step is held in ImportState and whose pages, buttons and
 * grids are plain pointers that start out null. The long work is done by a SalesPreImport object
 * held by the window. The window privately inherits SalesPreImportHost, whose overrides take in
 * status texts and progress figures and answer whether to go on. Files, distributors and currency
 * rows are kept as vectors in the window. An abort is only a flag here, so it takes effect when
 * abortRequested() is next called.
 */
#pragma once

#include "salesimports/SalesCurrencyRates.h"
#include "salesimports/SalesDistributors.h"
#include "salesimports/SalesImportTables.h"
#include "salesimports/SalesPreImport.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

// The Qt widgets are used here only through pointers, so forward declarations are enough and files
// including this header don't pull in their headers.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace zelmo
{
class TDM;
class MemoryRowSource;
class ResultRowSource;
} // namespace zelmo
namespace zelmo::ui
{
class DateEdit;
class GridView;
} // namespace zelmo::ui

namespace zelmo::salesimports
{

// "Import de ventes": turns the statement files of one distributor into
// sales lines. Welcome page (distributor, definition, files, options), the
// pre-import into tmpventes, the report of files and sheets, the preview of
// a file's lines with the distributor's adjustments, the currency rates,
// and the validation into ventes and imports.
class TFImportVentes : public QWidget, private SalesPreImportHost
{
    Q_OBJECT
public:
    // The order matters: stateText() hands out the numeric value, so isWelcome reads as "0" and
    // isPreimported as "2". Inserting or moving a state changes those texts.
    enum TImpStates {
        isWelcome,
        isPreimporting,
        isPreimported,
        isAskCurrencies,
        isPreview,
        isBeforeValidate,
        isFinished
    };

    // The TDM is held by reference in m_dm, so it has to outlive the window.
    explicit TFImportVentes(TDM &dm, QWidget *parent = nullptr);
    ~TFImportVentes() override;

    // Public and writable. Moving it away from isPreimporting makes stillPreimporting() answer
    // false at once, so a change here is also visible to the code calling the host interface.
    TImpStates ImportState = isWelcome;

    // The wizard's buttons and operations, public for the tests.
    void NextClick();
    void BackClick();
    void RecommencerClick();
    void JournalClick();
    void InterruptClick();
    void ShowPageForState();
    void AddFileOrDir(const QString &path);
    void AddImportFile(const QString &fileName);
    // Paths dropped from the file manager.
    void WMDropFiles(const QStringList &paths);
    void RefreshFilterList();
    void RefreshDealers();
    void ChooseDistributor(int row);
    void PreviewFile(int fileRow);
    void ApplyUserAdjustmentsClick();
    bool logPageShown() const;
    // True during the pre-import and during the validation alike. It reads m_running and not
    // ImportState, so the two have to be kept in step by whoever starts or ends a run.
    bool isRunning() const { return m_running != Running::None; }
    // The definition's file focused in the grid, empty when none.
    QString focusedFilterFile() const;
    bool focusFilter(const QString &fileName);
    // A reference to the live list, not a copy: adding or removing files can invalidate iterators
    // and element references taken from it.
    const std::vector<SalesImportFile> &files() const { return m_files; }
    // Dereferences the unique_ptr without a test, so it may only be called while m_preImport holds
    // an object.
    const SalesPreImport &preImport() const { return *m_preImport; }

    // The widget pointers from here on are null until they are assigned, so code that runs early
    // in construction can't rely on them.
    QStackedWidget *pages = nullptr;
    QWidget *pgWelcome = nullptr, *pgProgress = nullptr, *pgCompteRendu = nullptr, *pgCurrencies = nullptr,
            *pgPreview = nullptr, *pgValidate = nullptr, *pgFinished = nullptr, *pgLogs = nullptr;
    QLabel *lTitle = nullptr;
    QLabel *lDescription = nullptr;
    QPushButton *bBack = nullptr, *bNext = nullptr, *bCancel = nullptr, *bFinish = nullptr,
                *bJournal = nullptr, *bRecommencer = nullptr;

    QComboBox *EDistributeur = nullptr;
    QPushButton *BRefreshDealers = nullptr;
    ui::GridView *vFiles = nullptr;
    QLabel *lFilesCount = nullptr;
    QLabel *lFilesEmpty = nullptr;
    QToolButton *bAddFile = nullptr, *bDeleteFile = nullptr;
    ui::GridView *vFiltres = nullptr;
    QLabel *lComment = nullptr;
    QPushButton *BRefreshFilterList = nullptr;
    QCheckBox *ckForceSalesDates = nullptr;
    ui::DateEdit *ESaleDate = nullptr;
    QCheckBox *ckDebug = nullptr;

    QLabel *LStatus = nullptr, *LTime = nullptr, *lFile = nullptr, *LTab = nullptr, *LLine = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *BInterrupt = nullptr;
    QTimer *progressTimer = nullptr;

    ui::GridView *gFiles = nullptr;
    ui::GridView *gTabs = nullptr;
    MemoryRowSource *vtFiles = nullptr;
    MemoryRowSource *vtTabs = nullptr;

    ui::GridView *gCurrencies = nullptr;
    MemoryRowSource *vtCurrencies = nullptr;

    ui::GridView *gPreview = nullptr;
    ResultRowSource *q1 = nullptr;
    QLineEdit *EModeleProvenance = nullptr;
    QCheckBox *ckForceStream = nullptr;
    QLineEdit *ETauxAGarder = nullptr;
    QLineEdit *EContreValeur = nullptr;
    QPushButton *BApplyUserAdjustments = nullptr;

    QCheckBox *ckMergeAllFilesInOneImport = nullptr;
    QLineEdit *EContreValeurGlobale = nullptr;

    QPlainTextEdit *mLog = nullptr;

protected:
    // Qt calls this only for objects on which this window was installed as event filter; returning
    // true stops the event from reaching the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Tells which long operation is under way, a separate question from the page or state the
    // wizard is in.
    enum class Running { None, PreImport, Validation };

    void buildWelcomePage();
    void buildProgressPage();
    void buildReportPage();
    void buildCurrenciesPage();
    void buildPreviewPage();
    void buildValidatePage();
    void buildFinishedPage();
    void buildLogsPage();
    void showPage(QWidget *page);
    void updateButtons();
    void setStandardButtonsEnabled(bool enabled);
    void RunPreImport();
    bool askCurrencies();
    bool storeRates();
    bool validate();
    void refreshFilesGrid();
    void refreshReport();
    void refreshTabsOfFocusedFile();
    void refreshPreview();
    void updateProgressLabels();
    void showLog();
    // `ok`: the counter value reads as an amount; `keptRateOk`: "% à garder"
    // is empty (100) or a percentage between 0 and 100 (else it is left out).
    SalesAdjustmentSettings adjustmentSettings(bool *ok, bool *keptRateOk = nullptr) const;
    const SalesDistributor *distributor() const;

    // SalesPreImportHost
    void status(const QString &text) override;
    void fileLabel(const QString &text) override;
    void tabLabel(const QString &text) override;
    void progress(int position, int maximum) override;
    void loadProgress(int percent) override;
    void processEvents() override;
    // Reports the flag without clearing it, so once set it keeps answering true until
    // m_askUserAbort is reset.
    bool abortRequested() override { return m_askUserAbort; }
    bool stillPreimporting() override { return ImportState == isPreimporting; }
    QString stateText() override { return QString::number(ImportState); }
    // Passes on the same application-wide userInteraction() that the other windows call.
    UserInteraction &interaction() override { return userInteraction(); }

    TDM &m_dm;
    // Sole owner of the pre-import object, which is destroyed along with the window.
    std::unique_ptr<SalesPreImport> m_preImport;
    std::vector<SalesDistributor> m_distributors;
    std::vector<SalesImportFile> m_files;
    std::vector<SalesCurrencyRow> m_currencies;
    int idFileAutoInc = 0;
    bool m_askUserAbort = false;
    Running m_running = Running::None;
    bool m_closeAfterRun = false;
    bool m_inLoad = false;
    qint64 m_lastEvents = 0;
    QString m_previewZone;
};

} // namespace zelmo::salesimports
