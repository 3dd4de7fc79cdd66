/*
 * Drives the statement wizard as a stack of pages: m_order gives the sequence for Back and Next,
 * m_hidden the pages they skip. A run started from the welcome page reports back by signals; on
 * success OpenCalculationResults reads its id, period, rows and errors from the database and shows
 * the summary. The ticked summary rows then go through RunBeneficiaryActions with the steps set by
 * defaultSteps. Page changes go through setCurrentPage, which also refreshes the buttons, and
 * runIsActive blocks navigation during work. Options are loaded on the first show and saved on
 * closing.
 */
#include "royaltystatements/ui/TFDecomptes.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/rules/TFPreFlightChecks.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "royaltystatements/run/StatementRun.h"
#include "royaltystatements/ui/StatementActionsLogPage.h"
#include "royaltystatements/ui/StatementActionsPage.h"
#include "royaltystatements/ui/StatementDebugPage.h"
#include "royaltystatements/ui/StatementErrorsPage.h"
#include "royaltystatements/ui/StatementPeriodPage.h"
#include "royaltystatements/ui/StatementProgressPage.h"
#include "royaltystatements/ui/StatementSummaryPage.h"
#include "royaltystatements/wizard/RunPeriod.h"
#include "royaltystatements/wizard/StatementWizardQueries.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace zelmo::royaltystatements
{

namespace
{

const QString kSettingsGroup = QStringLiteral("TFDecomptes");

// The options kept per user, each under the object name of the page's
// widget that holds it.
const char *const kStoredTexts[] = {"EPdfPath", "ESousTitre", "ESousTitreEn"};
const char *const kStoredDates[] = {"EDateMax", "EDateMin"};
const char *const kStoredChecks[] = {"ckShowSummary", "ckMasquerLignesARemunerationNulle", "ckViewPeriods"};

// Looks the widgets up by object name among the window's descendants, in the order of the names. A
// name without a widget of type W is skipped silently, so a name listed above and the one set on
// its page must change together.
template <class W, std::size_t N>
QList<W *> storedWidgets(const QWidget &window, const char *const (&names)[N])
{
    QList<W *> widgets;
    for (const char *name : names)
        if (auto *w = window.findChild<W *>(QString::fromLatin1(name)))
            widgets << w;
    return widgets;
}

// Call it only inside a catch block: the bare throw rethrows the exception being handled to sort
// it by type, and with none in flight it would end the program. what() is read as UTF-8, which
// matches the toStdString() used for the messages thrown in defaultSteps.
QString exceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

QLabel *titleLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    return l;
}

} // namespace

// The order matters: the pages exist before the buttons and connections that use them, and the
// first page is shown last. context.connection must not be null, as the payee list is read from it
// here. makeRun may be empty; the window then opens, but startRun does nothing.
TFDecomptes::TFDecomptes(StatementWizardContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("FDecomptes"));
    setWindowTitle(QStringLiteral("Décomptes de royalties"));

    lPageTitle = titleLabel(this);
    lPageTitle->setObjectName(QStringLiteral("lPageTitle"));
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pgWelcome = new StatementPeriodPage([this] { return today(); }, this);
    pgProgress = new StatementProgressPage(this);
    pgProgress->setObjectName(QStringLiteral("pgProgress"));
    pgSummary = new StatementSummaryPage(this);
    pgActions = new StatementActionsPage(this);
    pgProgress2 = new StatementActionsLogPage(this);
    pgAllDone = buildAllDone();
    pgDebug = new StatementDebugPage(this);
    pgErrors = new StatementErrorsPage(this);
    // The titles become the pageTitle property read by setCurrentPage. The errors page has an
    // empty one, which hides the title label.
    const QList<QPair<QWidget *, QString>> order{
        {pgWelcome, QStringLiteral("Welcome")},      {pgProgress, QStringLiteral("Progress")},
        {pgSummary, QStringLiteral("Summary")},      {pgActions, QStringLiteral("Actions")},
        {pgProgress2, QStringLiteral("Progress 2")}, {pgAllDone, QStringLiteral("All done")},
        {pgDebug, QStringLiteral("Debug")},          {pgErrors, QString()}};
    for (const auto &[page, title] : order) {
        page->setProperty("pageTitle", title);
        pages->addWidget(page);
        m_order << page;
    }
    // All done is reached only by a loop in which every row succeeded.
    m_hidden << pgAllDone << pgDebug << pgErrors;
    auto *main = new QVBoxLayout(this);
    main->addWidget(lPageTitle);
    main->addWidget(pages, 1);
    main->addLayout(buildButtons());

    connect(pgWelcome, &StatementPeriodPage::openResultsRequested, this,
            [this] { OpenCalculationResults(); });
    connect(pgSummary, &StatementSummaryPage::previewRequested, this, &TFDecomptes::previewButtonClick);
    connect(pgSummary, &StatementSummaryPage::rowDoubleClicked, this, &TFDecomptes::summaryDoubleClick);
    connect(pgErrors, &StatementErrorsPage::cardRequested, this, &TFDecomptes::openCard);
    connect(pgActions, &StatementActionsPage::actionsChanged, this, [this] { ckExportExcelClick(); });

    // The window's creation, in its order.
    if (m_context.makeRun) {
        // m_run owns the run even though the window is also passed as its parent. Members are
        // destroyed before the QObject base deletes its children, and a destroyed child leaves its
        // parent's list, so it is freed only once.
        m_run = m_context.makeRun(this);
        pgProgress->setRun(m_run.get());
        // Takes the results of an earlier run out of the navigation. They come back only when
        // OpenCalculationResults shows the summary again, so a failed run leaves them hidden.
        connect(m_run.get(), &StatementRun::runStarting, this, [this] {
            setPageVisible(pgSummary, false);
            setPageVisible(pgProgress, true);
            setCurrentPage(pgProgress);
        });
        connect(m_run.get(), &StatementRun::runFinished, this,
                [this](bool succeeded, const QString &) { runFinished(succeeded); });
    }
    pgWelcome->openPayeeList(*m_context.connection);
    pgSummary->setStatementDate(today());
    pgWelcome->setNewCalculatorChecked(m_context.developerMode);
    defaultSteps();
    // Must follow openPayeeList: on the welcome page, Next is enabled only if the payee list has
    // at least one row.
    setCurrentPage(pgWelcome);
}

// Covers a window deleted without a close event, for example by its parent: a run still working is
// stopped before m_run and the pages bound to it are destroyed.
TFDecomptes::~TFDecomptes()
{
    if (m_run && m_run->isRunning())
        m_run->cancelAndWait();
}

QDate TFDecomptes::today() const
{
    return m_context.today ? m_context.today() : QDate::currentDate();
}

// Left: tool buttons and the info panel; right: the wizard's buttons.
QLayout *TFDecomptes::buildButtons()
{
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    BShowErrors = button(QStringLiteral("Voir les erreurs"), "BShowErrors");
    BSynthesis = button(QStringLiteral("États de synthèse"), "BSynthesis");
    BDebug = button(QStringLiteral("Debug"), "BDebug");
    BReloadCode = button(QStringLiteral("Reload code"), "BReloadCode");
    BPreFlightChecks = button(QStringLiteral("Pre-flight checks"), "BPreFlightChecks");
    infoPanel = new QWidget(this);
    infoPanel->setObjectName(QStringLiteral("infoPanel"));
    {
        auto *l = new QHBoxLayout(infoPanel);
        l->setContentsMargins(0, 0, 0, 0);
        auto *notice = new QLabel(QStringLiteral("<b>Des erreurs ont été détectées !</b>"), infoPanel);
        auto *link = new QLabel(QStringLiteral("<a href=\"errors\" style=\"color:red\">Voir les erreurs</a>"),
                                infoPanel);
        link->setObjectName(QStringLiteral("lInfoLink"));
        l->addWidget(notice);
        l->addWidget(link);
        // The href is only a marker. A QLabel does not open links itself by default but emits
        // linkActivated, and the handler ignores the target.
        connect(link, &QLabel::linkActivated, this, [this] { showErrorsPage(); });
    }
    BBack = button(QStringLiteral("&Précédent"), "BBack");
    BNext = button(QStringLiteral("&Suivant"), "BNext");
    BCancel = button(QStringLiteral("Annuler"), "BCancel");
    BFinish = button(QStringLiteral("Terminer"), "BFinish");
    auto *buttons = new QHBoxLayout;
    // The casts give the braced list a single element type; a mix of QPushButton and QWidget
    // pointers would not compile.
    for (QWidget *w : {static_cast<QWidget *>(BShowErrors), static_cast<QWidget *>(BSynthesis),
                       static_cast<QWidget *>(BDebug), static_cast<QWidget *>(BReloadCode),
                       static_cast<QWidget *>(BPreFlightChecks), infoPanel})
        buttons->addWidget(w);
    buttons->addStretch();
    for (QPushButton *b : {BBack, BNext, BCancel, BFinish})
        buttons->addWidget(b);

    connect(BBack, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Back); });
    connect(BNext, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Next); });
    connect(BCancel, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Cancel); });
    connect(BFinish, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Finish); });
    connect(BShowErrors, &QPushButton::clicked, this, [this] { showErrorsPage(); });
    connect(BSynthesis, &QPushButton::clicked, this, [this] { writeSynthesis(); });
    connect(BDebug, &QPushButton::clicked, this, [this] { showDebugPage(); });
    connect(BReloadCode, &QPushButton::clicked, this, [this] {
        if (m_context.reloadStatementsCode)
            m_context.reloadStatementsCode();
    });
    connect(BPreFlightChecks, &QPushButton::clicked, this, [this] { openPreFlightChecks(); });
    // Without a reload service the button stays visible but greyed out.
    BReloadCode->setEnabled(bool(m_context.reloadStatementsCode));
    // Asked once, while the window is built, so the synthesis workbook must be registered before
    // the wizard opens for this button to work.
    if (!synthesisWorkbook()) {
        BSynthesis->setEnabled(false);
        BSynthesis->setToolTip(ui::kNotYetAvailable);
    }
    return buttons;
}

QWidget *TFDecomptes::buildAllDone()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("pgAllDone"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Tous les traitements sont terminés"), page));
    layout->addStretch();
    return page;
}

// ---- pages and buttons -------------------------------------------------

QWidget *TFDecomptes::page(Page which) const
{
    switch (which) {
    case Page::Welcome:
        return pgWelcome;
    case Page::Progress:
        return pgProgress;
    case Page::Summary:
        return pgSummary;
    case Page::Actions:
        return pgActions;
    case Page::Progress2:
        return pgProgress2;
    case Page::AllDone:
        return pgAllDone;
    case Page::Debug:
        return pgDebug;
    case Page::Errors:
        return pgErrors;
    }
    // Reached only for a value outside the enum, as each enumerator returns above.
    return nullptr;
}

// Visible here means that Back and Next may stop on the page, not that it is in front; currentPage
// tells that.
bool TFDecomptes::isPageVisible(QWidget *page) const
{
    return !m_hidden.contains(page);
}

QWidget *TFDecomptes::currentPage() const
{
    return pages->currentWidget();
}

// Removing the page first keeps it in m_hidden at most once, so one show undoes any number of
// hides. Only navigation is affected: hiding the page in front does not leave it.
void TFDecomptes::setPageVisible(QWidget *page, bool visible)
{
    m_hidden.removeAll(page);
    if (!visible)
        m_hidden << page;
}

// Also unhides the page, so Back and Next can return to it until it is hidden again.
// WizardPageChanged comes last because it works from the page now in front.
void TFDecomptes::setCurrentPage(QWidget *page)
{
    setPageVisible(page, true);
    pages->setCurrentWidget(page);
    lPageTitle->setText(page->property("pageTitle").toString());
    lPageTitle->setVisible(!lPageTitle->text().isEmpty());
    WizardPageChanged();
}

// Steps over hidden pages. After a successful run, Back from the summary (index 2) tries the
// progress page (index 1), finds it hidden and stops at the welcome page (index 0). If no visible
// page is left in that direction, the wizard stays where it is.
void TFDecomptes::navigate(int direction)
{
    for (int i = int(m_order.indexOf(currentPage())) + direction; i >= 0 && i < m_order.size();
         i += direction)
        if (isPageVisible(m_order.at(i))) {
            setCurrentPage(m_order.at(i));
            return;
        }
}

void TFDecomptes::closeWizard()
{
    // In the main window the frame closes, and the wizard with it.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// The run knows its own state, while the actions loop is one synchronous call in runActions and
// needs a flag. Both block Back and Next.
bool TFDecomptes::runIsActive() const
{
    return (m_run && m_run->isRunning()) || m_loopRunning;
}

// Back and Next test the state again because this method is public and can be called without a
// click on an enabled button.
void TFDecomptes::WizardButtonClick(WizardButton button)
{
    QWidget *page = currentPage();
    switch (button) {
    case WizardButton::Back:
        if (runIsActive())
            return;
        // Both pages come after the last step in m_order, so a plain step back would land on the
        // actions log or the final page. Back goes to the summary instead, and both pages are
        // hidden again so that Next does not run into them.
        if (page == pgDebug || page == pgErrors) {
            setCurrentPage(pgSummary);
            setPageVisible(pgDebug, false);
            setPageVisible(pgErrors, false);
            return;
        }
        navigate(-1);
        return;
    case WizardButton::Next:
        if (runIsActive() || !BNext->isEnabled())
            return;
        // Next does not change the page here: the runStarting signal does so once the run begins,
        // and a refused start leaves the welcome page in front.
        if (page == pgWelcome) {
            startRun();
            return;
        }
        // The statement date and the export format are checked before runActions touches a row; if
        // either is refused, the loop does not start.
        if (page == pgActions) {
            if (!pgSummary->checkStatementDate())
                return;
            if (pgActions->lacksExportFormat()) {
                userInteraction().showMessage(QStringLiteral("Vous devez choisir un format d'export"),
                                              MessageKind::Warning);
                return;
            }
            runActions();
            return;
        }
        navigate(1);
        return;
    // Both only close the window. Stopping a run, or waiting for the actions loop, is left to
    // closeEvent.
    case WizardButton::Cancel:
    case WizardButton::Finish:
        closeWizard();
        return;
    }
}

// Derives the buttons from the current page and the work in progress. It must be called again when
// runIsActive changes without a page change, as startRun, runFinished and runActions do.
void TFDecomptes::WizardPageChanged()
{
    QWidget *page = currentPage();
    const bool summary = page == pgSummary;
    const bool errors = summary && errorRows()->rowCount() > 0;
    BShowErrors->setVisible(errors);
    infoPanel->setVisible(errors);
    BSynthesis->setVisible(summary);
    BDebug->setVisible(summary);
    BPreFlightChecks->setVisible(page == pgWelcome);
    BReloadCode->setVisible(true);
    // While a run or the actions loop works, the wizard stays where it is.
    BBack->setEnabled(page != pgWelcome && !runIsActive());
    BFinish->setVisible(page == pgAllDone);
    BNext->setVisible(page != pgAllDone);
    // Here Next depends on the ticks: it starts disabled, and ckExportExcelClick enables it if at
    // least one action is ticked.
    if (page == pgActions) {
        BNext->setEnabled(false);
        ckExportExcelClick();
    } else {
        // The summary follows a run by itself; after a failed run nothing
        // lies beyond the progress page but actions without results.
        BNext->setEnabled(!runIsActive() && page != pgProgress &&
                          (page != pgWelcome || pgWelcome->payeeChoices()->rowCount() > 0));
    }
}

// Serves both the page's actionsChanged signal and the arrival on the actions page. Next is
// touched only while that page is in front, so a change that arrives earlier, such as during the
// loading of options, cannot enable it elsewhere.
void TFDecomptes::ckExportExcelClick()
{
    pgActions->updateEnabled();
    if (currentPage() == pgActions)
        BNext->setEnabled(pgActions->anyActionTicked());
}

// ---- period ----------------------------------------------------------------

MemoryRowSource *TFDecomptes::payeeChoices() const
{
    return pgWelcome->payeeChoices();
}

void TFDecomptes::preBenefAll()
{
    pgWelcome->selectAll();
}

void TFDecomptes::preBenefNone()
{
    pgWelcome->selectNone();
}

void TFDecomptes::preBenefSelection()
{
    pgWelcome->selectSelected();
}

void TFDecomptes::setLastQuarter()
{
    pgWelcome->setLastQuarter();
}

void TFDecomptes::setLastSemester()
{
    pgWelcome->setLastSemester();
}

// ---- the run -----------------------------------------------------------------

void TFDecomptes::startRun()
{
    // Without a run, with dates the page refuses or with no payee chosen, nothing starts and the
    // welcome page stays in front.
    if (!m_run || !pgWelcome->checkTypedDates())
        return;
    const StatementRunRequest request = pgWelcome->runRequest();
    if (request.payees.isEmpty())
        return;
    // A run refused before it starts ends no run: its bars stop here.
    if (m_run->start(request) != StatementRun::StartResult::Started)
        pgProgress->stopBusyBars();
    // Computes the buttons from the run's state after start, whether the run was accepted or
    // refused.
    WizardPageChanged();
}

// After a failure, m_idCalculation and the period keep the values of the results last opened, but
// the summary stays hidden since runStarting.
void TFDecomptes::runFinished(bool succeeded)
{
    if (!succeeded) {
        // The progress page keeps the error; Back returns to the welcome page.
        WizardPageChanged();
        return;
    }
    pgSummary->setElapsedText(pgProgress->elapsedText());
    // Once hidden, the progress page is skipped by Back, which leads from the summary straight to
    // the welcome page.
    setPageVisible(pgProgress, false);
    OpenCalculationResults();
}

// Takes everything from the database and nothing from the run object, so it serves both a finished
// run and the welcome page's request to open existing results. The id and period stored here feed
// the statement options, the closing and the synthesis until the next call.
void TFDecomptes::OpenCalculationResults()
{
    // The results are those of the run the work tables hold, with its period.
    const CalculationRun run = selectCalculationRun(*m_context.connection);
    m_idCalculation = run.idCalculation;
    m_runStart = run.start;
    m_runEnd = run.end;
    // The run's period is shown apart: a run from the last closing starts at
    // a bound of its own, never a start the user typed or one to keep.
    pgSummary->setRunPeriodText(runPeriodText(run.anyPeriod, m_runStart, m_runEnd));
    pgSummary->showRows(selectSummaryRows(*m_context.connection));
    pgErrors->reload(*m_context.connection);
    // Must follow the reload of the errors: WizardPageChanged counts the error rows to decide
    // whether the error button and the info panel appear.
    setCurrentPage(pgSummary);
}

// ---- summary -------------------------------------------------------------

MemoryRowSource *TFDecomptes::summaryRows() const
{
    return pgSummary->summaryRows();
}

void TFDecomptes::payButtonClick(int sourceRow, int button)
{
    pgSummary->payButtonClick(sourceRow, button);
}

// Built anew for each statement, so it reflects the summary and actions pages at the moment of the
// call. The log callback captures the window and the progress comes from one of its pages, so the
// options must not be kept beyond the window's life.
StatementOptions TFDecomptes::statementOptions() const
{
    StatementOptions o;
    o.interaction = &userInteraction();
    pgSummary->fillOptions(o);
    o.exportFolder = pgActions->exportFolder();
    o.idCalculation = m_idCalculation;
    o.periodStart = m_runStart;
    o.periodEnd = m_runEnd;
    // Lines logged during a preview land on the same log page as those of the actions loop, even
    // when that page is not in front.
    o.actionsLog = [this](const QString &line) { pgProgress2->appendLine(line); };
    o.actionsProgress = pgProgress2->exportProgress();
    return o;
}

StatementRow TFDecomptes::summaryRow(int sourceRow) const
{
    return pgSummary->summaryRow(sourceRow);
}

void TFDecomptes::previewButtonClick(int sourceRow, int button)
{
    const ProduceStatementFn &produce = statementProducer();
    // The date check stands last, so the user is troubled with it only when a producer is
    // registered and the row exists. Button 0 passes the letter A, any other button M, the same
    // letter the loop's e-mail step passes.
    if (!produce || sourceRow < 0 || sourceRow >= summaryRows()->rowCount() ||
        !pgSummary->checkStatementDate())
        return;
    try {
        produce(*m_context.connection, statementOptions(), summaryRow(sourceRow),
                button == 0 ? QLatin1Char('A') : QLatin1Char('M'));
    } catch (...) {
        // The production has shown its failure already.
    }
}

void TFDecomptes::summaryDoubleClick(int sourceRow)
{
    // A row outside the summary, such as -1, is ignored.
    if (sourceRow >= 0 && sourceRow < summaryRows()->rowCount())
        openCard(QStringLiteral("idbeneficiaire"),
                 summaryRows()->value(sourceRow, QStringLiteral("idbeneficiaire")));
}

void TFDecomptes::resumeAll()
{
    pgSummary->selectAll();
}

void TFDecomptes::resumeNone()
{
    pgSummary->selectNone();
}

void TFDecomptes::resumeSelection()
{
    pgSummary->selectSelected();
}

// ---- errors, debug, tools ----------------------------------------------

ResultRowSource *TFDecomptes::errorRows() const
{
    return pgErrors->errorRows();
}

// Shows the rows loaded by the last OpenCalculationResults; unlike showDebugPage, it does not
// query again.
void TFDecomptes::showErrorsPage()
{
    setPageVisible(pgErrors, true);
    setCurrentPage(pgErrors);
    pgErrors->showMessagesWhole();
}

void TFDecomptes::showDebugPage()
{
    // Queried at each opening, so the page shows what the database holds now and not what it held
    // when the results were opened.
    pgDebug->reload(*m_context.connection);
    setPageVisible(pgDebug, true);
    setCurrentPage(pgDebug);
    pgDebug->showMessagesWhole();
}

void TFDecomptes::debugFilterChanged()
{
    pgDebug->applyFilter();
}

void TFDecomptes::errorDoubleClick(int sourceRow)
{
    pgErrors->openCardOf(sourceRow);
}

void TFDecomptes::openCard(const QString &field, const Variant &value)
{
    // This runs from signal handlers, and Qt does not support exceptions that leave a slot, so a
    // failure ends here as a message.
    try {
        OpenCardForField(field, value);
    } catch (...) {
        userInteraction().showMessage(exceptionText(), MessageKind::Error);
    }
}

void TFDecomptes::openPreFlightChecks()
{
    try {
        auto *checks = new TFPreFlightChecks(
            *m_context.connection, QStringLiteral("PreFlightChecks.xml"),
            [](const QString &key, const Variant &value) { OpenCardForField(key, value); });
        auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
        // In the main window the checks open beside the wizard in the same area. area is null when
        // the wizard stands alone, and the checks then become a window of their own.
        if (auto *area = sub ? qobject_cast<ui::MdiArea *>(sub->mdiArea()) : nullptr) {
            area->addWindow(checks)->show();
        } else {
            // Neither a parent nor an area owns the window here, so closing it has to delete it.
            checks->setAttribute(Qt::WA_DeleteOnClose);
            checks->show();
        }
    } catch (...) {
        userInteraction().showMessage(exceptionText(), MessageKind::Error);
    }
}

void TFDecomptes::writeSynthesis()
{
    const SynthesisWorkbookFn &synthesis = synthesisWorkbook();
    if (!synthesis)
        return;
    try {
        // m_idCalculation is the run of the results last opened. The button shows only on the
        // summary page, which OpenCalculationResults brings up after setting the id.
        synthesis(*m_context.connection, m_idCalculation);
    } catch (...) {
        userInteraction().showMessage(exceptionText(), MessageKind::Error);
    }
}

// ---- actions -------------------------------------------------------------

void TFDecomptes::defaultSteps()
{
    // A missing producer throws, so that it surfaces as an error and not as a row finished without
    // a statement. The PDF and e-mail steps each hold a copy of this lambda, because the local one
    // is gone by the time the loop runs.
    auto produce = [this](const StatementRow &row, QChar action) {
        const ProduceStatementFn &producer = statementProducer();
        if (!producer)
            throw std::runtime_error(ui::kNotYetAvailable.toStdString());
        producer(*m_context.connection, statementOptions(), row, action);
    };
    actionSteps.exportPdf = [produce](const StatementRow &row) { produce(row, QLatin1Char('P')); };
    // Workbooks go through the registered exporter, not the statement producer. The format name is
    // read from the actions page for each row.
    actionSteps.exportExcel = [this](const StatementRow &row) {
        if (!statementWorkbooks().exportStatementToExcel)
            throw std::runtime_error(ui::kNotYetAvailable.toStdString());
        statementWorkbooks().exportStatementToExcel(*m_context.connection, statementOptions(),
                                                    row.idbeneficiaire, row.idsociete,
                                                    pgActions->exportFormat());
    };
    actionSteps.sendEmail = [produce](const StatementRow &row) { produce(row, QLatin1Char('M')); };
    // closing carries the rows being closed in this batch. payeesClosedWith derives from them what
    // goes with this row's company, so that the closing of one payee can take the others into
    // account.
    actionSteps.close = [this](const StatementRow &row, const QList<StatementRow> &closing,
                               const ClosingLog &log) {
        return CloseBeneficiaryAccounts(*m_context.connection, m_idCalculation, row.idbeneficiaire,
                                        row.idsociete, row.choice, payeesClosedWith(closing, row.idsociete),
                                        log);
    };
    actionSteps.interaction = &userInteraction();
    actionSteps.closingRefusals = [this](const QList<StatementRow> &closing) {
        return ClosingRefusals(*m_context.connection, closing);
    };
}

void TFDecomptes::runActions()
{
    // Raised before the page change, so that WizardPageChanged already finds the loop active and
    // disables Back and Next while rows are worked on.
    m_loopRunning = true;
    // An earlier successful loop has left this page visible, so it is hidden again until this loop
    // succeeds too.
    setPageVisible(pgAllDone, false);
    setCurrentPage(pgProgress2);
    const ChosenActions chosen = pgActions->chosenActions();
    const QString folder = pgActions->exportFolder();
    // The default folder is the user's own and may not exist yet.
    if ((chosen.exportPdf || chosen.exportExcel || chosen.sendEmail) && !folder.isEmpty())
        QDir().mkpath(folder);

    // One list both sizes the progress and feeds the loop: with 3 ticked rows, the bar is started
    // for 3 and setRowsDone reports against that total.
    const QList<StatementRow> ticked = pgSummary->tickedRows();
    pgProgress2->start(int(ticked.size()));

    pgSummary->setRowsUpdatesEnabled(false);
    bool ok = false;
    // An exception that leaves the loop is written to the log and leaves ok false, so it counts as
    // a failed loop.
    try {
        ok = RunBeneficiaryActions(
            ticked, chosen, actionSteps, [this](const QString &line) { pgProgress2->appendLine(line); },
            [this](int seen) { pgProgress2->setRowsDone(seen); });
    } catch (...) {
        pgProgress2->appendLine(exceptionText());
    }
    // Reached after success, failure and exception alike. A return added between the two calls
    // would leave the summary rows without updates.
    pgSummary->setRowsUpdatesEnabled(true);
    // Must be cleared before the calls below: WizardPageChanged reads it through runIsActive, and
    // closeEvent would otherwise refuse the pending close once more.
    m_loopRunning = false;
    // After a failure the log page stays in front with its messages, and only the buttons are
    // refreshed.
    if (ok)
        setCurrentPage(pgAllDone);
    else
        WizardPageChanged();
    if (m_closeRequested)
        closeWizard();
}

// ---- options kept per user -----------------------------------------------

void TFDecomptes::loadSettings()
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    ui::restoreSubWindowPlacement(*this, *settings);
    // A text or check box without a stored value keeps what its page set by default.
    for (QLineEdit *e : storedWidgets<QLineEdit>(*this, kStoredTexts))
        if (settings->contains(e->objectName()))
            e->setText(settings->value(e->objectName()).toString());
    for (ui::DateEdit *e : storedWidgets<ui::DateEdit>(*this, kStoredDates)) {
        // No test for the key is needed: a missing value converts to an invalid date, which goes
        // through the same isUserPeriodDate filter as a stored one.
        const QDate d = settings->value(e->objectName()).toDate();
        if (isUserPeriodDate(d))
            e->setDate(d);
    }
    for (QCheckBox *c : storedWidgets<QCheckBox>(*this, kStoredChecks))
        if (settings->contains(c->objectName()))
            c->setChecked(settings->value(c->objectName()).toBool());
    settings->endGroup();
}

void TFDecomptes::saveSettings() const
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    ui::storeSubWindowPlacement(*this, *settings);
    for (const QLineEdit *e : storedWidgets<QLineEdit>(*this, kStoredTexts))
        settings->setValue(e->objectName(), e->text());
    // A date that isUserPeriodDate refuses is not written, so the one stored earlier stays in
    // place.
    for (const ui::DateEdit *e : storedWidgets<ui::DateEdit>(*this, kStoredDates))
        if (isUserPeriodDate(e->date()))
            settings->setValue(e->objectName(), e->date());
    for (const QCheckBox *c : storedWidgets<QCheckBox>(*this, kStoredChecks))
        settings->setValue(c->objectName(), c->isChecked());
    settings->endGroup();
}

// Options are loaded on the first show and not in the constructor, because the window's placement
// belongs to the sub-window, which receives the wizard only after it is built.
void TFDecomptes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    // Set before loading, so that a show event raised while the placement is restored does not
    // load again. Later shows keep what the user has changed since.
    m_placed = true;
    loadSettings();
}

void TFDecomptes::closeEvent(QCloseEvent *event)
{
    if (m_loopRunning) {
        // The loop handles window events between rows: the window closes
        // once it has ended.
        m_closeRequested = true;
        // Refusing the event keeps the window alive while runActions is still on the call stack
        // and using its pages; runActions closes it at its end.
        event->ignore();
        return;
    }
    // Waits for the run to stop before the options are saved and the window closes.
    if (m_run && m_run->isRunning())
        m_run->cancelAndWait();
    // A window that was never shown has not loaded its options, and saving would replace the
    // stored ones with the pages' defaults.
    if (m_placed)
        saveSettings();
    QWidget::closeEvent(event);
}

} // namespace zelmo::royaltystatements
