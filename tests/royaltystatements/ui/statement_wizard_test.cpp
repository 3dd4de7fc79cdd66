// The statement wizard offscreen, on the "Label Un" fixture.
#include "royaltystatements/ui/TFDecomptes.h"

#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/services/Translations.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/rules/TFPreFlightChecks.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "royaltystatements/run/StatementRun.h"
#include "royaltystatements/ui/ReportPreview.h"
#include "royaltystatements/ui/RowButtonsDelegate.h"
#include "royaltystatements/ui/RoyaltyStatementsRegistration.h"
#include "royaltystatements/ui/StatementProgressPage.h"
#include "royaltystatements/ui/StatementWorkbooksRegistration.h"
#include "tests/royaltystatements/StatementFixture.h"
#include "tests/royaltystatements/support/PdfReadBack.h"
#include "tests/royaltystatements/support/StatementTool.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;
using Button = TFDecomptes::WizardButton;

namespace
{

// Drives the wizard widget the way a user does, then checks its pages, its log and the database
// behind it. The fixture swaps in a recording interaction, so message boxes become strings in
// `interaction.messages`, and it clears the stored options, so each test opens on defaults. Many
// tests follow one path: wizard() opens the window, runToSummary() makes a real calculation, Next
// leads to the actions page, and a second Next runs the chosen actions on the ticked rows.
// Services are registered for the whole process, so a test that needs them calls installServices()
// before opening the wizard, and they are unregistered afterwards.
class StatementWizardTest : public test::LabelUnTest
{
protected:
    // The base fixture goes first because it provides `conn`, which the query helpers are built
    // on.
    void SetUp() override
    {
        LabelUnTest::SetUp();
        // A failed ASSERT or a skip inside the base SetUp only leaves that function, so it has to
        // be tested here before `conn` is dereferenced.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The previous interaction is kept so that TearDown can put it back; the recording one is
        // a member and dies with the test.
        previous = setUserInteraction(&interaction);
        helpers = std::make_unique<QueryHelpers>(*conn, interaction);
        auto settings = ui::openUserSettings();
        // Closing a wizard stores its options in this group. Without the removal, the dates and
        // boxes left by one test would become the starting values of the next.
        settings->remove(QStringLiteral("TFDecomptes"));
    }
    // Runs before the fixture's members are destroyed, so the global pointer to `interaction` is
    // replaced while the object still exists.
    void TearDown() override
    {
        setUserInteraction(previous);
        // The services installServices registers hold its data module, gone with the test.
        registerStatementWorkbooks({});
        registerSynthesisWorkbook({});
        // Openers registered by a test may capture its local variables by reference, so the four
        // keys are emptied before another test can call them.
        for (const char *key : {"idbeneficiaire", "idcontrat", "idvente", "idsupport"})
            registerCardOpener(QLatin1String(key), {});
    }
    // The program's data module on the fixture's database, with the
    // statements' services installed; a program folder given gets the
    // shipped export format. The module keeps a reference to its start-up
    // values, so they live in the fixture.
    std::unique_ptr<TDM> installServices(const QString &programDir = {}, const QString &workingDir = {})
    {
        startup.DbOwner = test::pgServer().user;
        // The working folder is read only along with a program folder; given without one, it is
        // ignored.
        if (!programDir.isEmpty()) {
            // QFile::copy does not overwrite an existing file, so the program folder should be a
            // fresh one, as the temporary folders of the callers are.
            QFile::copy(QStringLiteral(ZELMO_SOURCE_DIR_DEFAULT "/resources/Relevé artiste.fed"),
                        QDir(programDir).filePath(QStringLiteral("Relevé artiste.fed")));
            startup.ProgramDir = programDir + QLatin1Char('/');
            startup.WorkingDir = workingDir + QLatin1Char('/');
        }
        // The module opens a connection of its own to the scratch database, apart from the
        // fixture's `conn`. It is connected before the services are installed on it.
        auto dm = std::make_unique<TDM>(startup, interaction);
        dm->PgConnection1().setSettings(test::programSettings(scratch->database.name()));
        dm->PgConnection1().connect();
        installRoyaltyStatements(*dm);
        // The caller owns the module and must keep it alive for as long as the registered services
        // can be called, so the tests hold it in a local variable until their end.
        return dm;
    }
    std::unique_ptr<TFDecomptes> wizard(QDate today = QDate())
    {
        StatementWizardContext context;
        context.connection = conn;
        // The run works on the fixture's connection and helpers through the captured `this`, so a
        // wizard must not outlive the fixture. Each call builds a new run under the parent it is
        // handed.
        context.makeRun = [this](QObject *parent) {
            return std::make_unique<StatementRun>(*conn, *helpers,
                                                  StatementRunSession{QStringLiteral("testeur"),
                                                                      test::pgServer().user,
                                                                      QStringLiteral("public")},
                                                  parent);
        };
        // Without a valid date `context.today` stays empty and the wizard is left to its own
        // default; a given date makes the period shortcuts and the statement date predictable.
        if (today.isValid())
            context.today = [today] { return today; };
        auto w = std::make_unique<TFDecomptes>(std::move(context));
        // A fixed size and a shown window give the grids a real layout, which the tests that click
        // at cell coordinates depend on.
        w->resize(1000, 700);
        w->show();
        return w;
    }
    // Welcome → run of the first quarter of 2024 for both payees → summary.
    void runToSummary(TFDecomptes &w)
    {
        // Leaves every other option as it stands, so a caller can choose the calculation mode
        // first. setDate also works on a disabled field, which is why the start date can be set
        // here even when the mode locks it.
        w.preBenefAll();
        test::namedChild<QDateEdit>(w, "EDateMin")->setDate(QDate(2024, 1, 1));
        test::namedChild<QDateEdit>(w, "EDateMax")->setDate(QDate(2024, 3, 31));
        w.WizardButtonClick(Button::Next);
        // The run goes on after Next returns, so events are processed for up to 30 seconds until
        // the summary page appears. On a timeout the recorded messages are printed, as they
        // usually tell why. The ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return w.currentPage() == w.page(TFDecomptes::Page::Summary); }, 30000))
            << interaction.messages.join(QLatin1Char('\n')).toStdString();
    }
    static double sum(const RowSource &s, const QString &field)
    {
        double total = 0;
        for (int r = 0; r < s.rowCount(); ++r)
            total += s.value(r, field).toDouble();
        return total;
    }
    static QStringList logLines(const TFDecomptes &w)
    {
        // Skipping empty parts makes an empty log an empty list; a plain split would give a list
        // holding one empty string.
        return test::namedChild<QPlainTextEdit>(w, "mLog2")
            ->toPlainText()
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Declared before `helpers`, which is built on it, so that it is destroyed after them.
    test::RecordingInteraction interaction;
    StartupValues startup; // of the data module installServices makes
    UserInteraction *previous = nullptr;
    std::unique_ptr<QueryHelpers> helpers;
};

} // namespace

TEST_F(StatementWizardTest, OpensOnTheWelcomePageWithItsDefaults)
{
    auto w = wizard();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Décomptes de royalties"));
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Welcome));
    // The default mode starts from the last closing, so the start date is locked; choosing the
    // recalculation below unlocks it.
    EXPECT_TRUE(test::namedChild<QRadioButton>(w, "rbPrintFromLastClosure")->isChecked());
    EXPECT_FALSE(test::namedChild<QDateEdit>(w, "EDateMin")->isEnabled());
    test::namedChild<QRadioButton>(w, "rbRecalculate")->setChecked(true);
    EXPECT_TRUE(test::namedChild<QDateEdit>(w, "EDateMin")->isEnabled());
    EXPECT_EQ(w->payeeChoices()->rowCount(), 2);
    EXPECT_EQ(w->payeeChoices()->value(0, QStringLiteral("cloturemax")).toString(),
              w->payeeChoices()->value(0, QStringLiteral("cloturemin")).toString());
    EXPECT_TRUE(test::namedChild<QPushButton>(w, "BNext")->isEnabled());
    // isHidden reads the widget's own hidden state, so the result does not depend on whether an
    // ancestor is visible at that moment.
    EXPECT_FALSE(test::namedChild<QPushButton>(w, "BPreFlightChecks")->isHidden());
    EXPECT_TRUE(test::namedChild<QPushButton>(w, "BDebug")->isHidden());
    EXPECT_TRUE(test::namedChild<QWidget>(w, "infoPanel")->isHidden());
    EXPECT_FALSE(test::namedChild<QCheckBox>(w, "ckUseNewCalculator")->isChecked());
    EXPECT_FALSE(test::namedChild<QCheckBox>(w, "ckVirementsBancaires")->isEnabled());
    // Without the statement production the PDF and e-mail actions wait.
    EXPECT_FALSE(test::namedChild<QCheckBox>(w, "ckExportPDF")->isEnabled());
    EXPECT_EQ(test::namedChild<QCheckBox>(w, "ckExportPDF")->toolTip(),
              QStringLiteral("Disponible dans une prochaine version"));
}

TEST_F(StatementWizardTest, AnEmptyPayeeListDisablesNext)
{
    // Done before the wizard opens, since the list is expected to be empty as soon as it does.
    // With no active contract there is no payee to offer, and Next has nothing to run on.
    conn->exec(QStringLiteral("UPDATE contrats SET isactive = false"));
    auto w = wizard();
    EXPECT_EQ(w->payeeChoices()->rowCount(), 0);
    EXPECT_FALSE(test::namedChild<QPushButton>(w, "BNext")->isEnabled());
}

TEST_F(StatementWizardTest, AllTicksOnlyFilteredRowsAndNoneUnticksHiddenOnes)
{
    auto w = wizard();
    // Reads by source row, so row 0 stays A and row 1 stays B whatever the grid filters out.
    auto ticked = [&](int row) {
        return w->payeeChoices()->value(row, QStringLiteral("Selection")).toBool();
    };
    // Of the two payees A and B, the filter "b" on the name leaves only B visible.
    test::namedChild<ui::GridView>(w, "vPreBenef")->setFilterText(QStringLiteral("nom"), QStringLiteral("b"));
    ASSERT_EQ(test::namedChild<ui::GridView>(w, "vPreBenef")->visibleRowCount(), 1);
    w->preBenefAll();
    EXPECT_FALSE(ticked(0)); // A, hidden
    EXPECT_TRUE(ticked(1));  // B
    // Writes to the source directly, because A is filtered out and preBenefAll does not reach it.
    // This sets up the other half of the rule: All respects the filter, while None also clears the
    // rows it hides.
    w->payeeChoices()->setValue(0, 0, true);
    w->preBenefNone();
    EXPECT_FALSE(ticked(0));
    EXPECT_FALSE(ticked(1));
    test::namedChild<ui::GridView>(w, "vPreBenef")->clearFilters();
    // The filter is removed first so that A is back in the grid and can be selected. Only the
    // selected row then ends up ticked.
    test::namedChild<ui::GridView>(w, "vPreBenef")->selectSourceRows({0});
    w->preBenefSelection();
    EXPECT_TRUE(ticked(0));
    EXPECT_FALSE(ticked(1));
}

TEST_F(StatementWizardTest, PeriodShortcutsFollowTheClock)
{
    struct Case {
        QDate today, qStart, qEnd, sStart, sEnd;
    };
    // The shortcuts give the last complete period before today. On 15 February 2025 the current
    // quarter is unfinished, so the last one is October to December 2024 and the last half-year is
    // July to December 2024. The last two cases are the edges: 31 March still belongs to the
    // running quarter and gives the same result as February, while 1 July has just finished both
    // April to June and January to June.
    const Case cases[] = {
        {QDate(2025, 2, 15), QDate(2024, 10, 1), QDate(2024, 12, 31), QDate(2024, 7, 1), QDate(2024, 12, 31)},
        {QDate(2025, 8, 10), QDate(2025, 4, 1), QDate(2025, 6, 30), QDate(2025, 1, 1), QDate(2025, 6, 30)},
        {QDate(2025, 3, 31), QDate(2024, 10, 1), QDate(2024, 12, 31), QDate(2024, 7, 1), QDate(2024, 12, 31)},
        {QDate(2025, 7, 1), QDate(2025, 4, 1), QDate(2025, 6, 30), QDate(2025, 1, 1), QDate(2025, 6, 30)},
    };
    for (const Case &c : cases) {
        // Names the date in any failure below, since every case runs the same checks.
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        // Each case needs a wizard of its own, because the clock is handed over when the wizard is
        // built.
        auto w = wizard(c.today);
        EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateDecompte")->date(), c.today);
        test::namedChild<QPushButton>(w, "BLastQuarter")->click();
        EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMin")->date(), c.qStart);
        EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMax")->date(), c.qEnd);
        test::namedChild<QPushButton>(w, "BLastSemester")->click();
        EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMin")->date(), c.sStart);
        EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMax")->date(), c.sEnd);
    }
}

TEST_F(StatementWizardTest, OptionsSurviveReopeningButNotTheRealAddress)
{
    {
        auto w = wizard();
        test::namedChild<QLineEdit>(w, "ESousTitre")->setText(QStringLiteral("1er trimestre"));
        test::namedChild<QLineEdit>(w, "ESousTitreEn")->setText(QStringLiteral("First quarter"));
        test::namedChild<QCheckBox>(w, "ckViewPeriods")->setChecked(true);
        test::namedChild<QCheckBox>(w, "ckShowSummary")->setChecked(false);
        test::namedChild<QCheckBox>(w, "ckMasquerLignesARemunerationNulle")->setChecked(true);
        // Unticked here, yet expected ticked after reopening: this box is not simply given back as
        // it was left.
        test::namedChild<QCheckBox>(w, "ckMasquerLignesATauxZero")->setChecked(false);
        test::namedChild<QCheckBox>(w, "ckSendEmailToRealAddress")->setChecked(true);
        test::namedChild<QLineEdit>(w, "EPdfPath")->setText(QStringLiteral("/srv/exports"));
        test::namedChild<QDateEdit>(w, "EDateMin")->setDate(QDate(2023, 1, 1));
        test::namedChild<QDateEdit>(w, "EDateMax")->setDate(QDate(2023, 6, 30));
        // Closing the window is what stores the options; the second wizard, opened after this
        // block has destroyed the first, reads them back.
        w->close();
    }
    auto w = wizard();
    EXPECT_EQ(test::namedChild<QLineEdit>(w, "ESousTitre")->text(), QStringLiteral("1er trimestre"));
    EXPECT_EQ(test::namedChild<QLineEdit>(w, "ESousTitreEn")->text(), QStringLiteral("First quarter"));
    EXPECT_TRUE(test::namedChild<QCheckBox>(w, "ckViewPeriods")->isChecked());
    EXPECT_FALSE(test::namedChild<QCheckBox>(w, "ckShowSummary")->isChecked());
    EXPECT_TRUE(test::namedChild<QCheckBox>(w, "ckMasquerLignesARemunerationNulle")->isChecked());
    EXPECT_TRUE(test::namedChild<QCheckBox>(w, "ckMasquerLignesATauxZero")->isChecked());
    // The choice to write to real addresses is never carried over, so it has to be made again each
    // time the wizard is opened.
    EXPECT_FALSE(test::namedChild<QCheckBox>(w, "ckSendEmailToRealAddress")->isChecked());
    EXPECT_EQ(test::namedChild<QLineEdit>(w, "EPdfPath")->text(), QStringLiteral("/srv/exports"));
    EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMin")->date(), QDate(2023, 1, 1));
    EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMax")->date(), QDate(2023, 6, 30));
    // The mode was not touched before closing, so it still has its default entry.
    EXPECT_EQ(test::namedChild<QComboBox>(w, "cbMode")->currentText(), QStringLiteral("Compact"));
}

// A run from the last closing hands the engine its own 1900 start: the start
// field keeps what the user had, the summary shows the run's period, and the
// stored options never hold the bound (nor take one a profile still holds).
TEST_F(StatementWizardTest, ARunFromTheLastClosingKeepsTheUsersPeriodStart)
{
    {
        auto w = wizard();
        runToSummary(*w);
        // The work table holds the engine's start bound, while the field checked next still holds
        // the 1 January 2024 that runToSummary entered. The two are deliberately different values.
        ASSERT_EQ(value(QStringLiteral("SELECT datemin::date::text FROM tmpcalcul")),
                  QStringLiteral("1900-01-01"));
        EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMin")->date(), QDate(2024, 1, 1));
        EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMax")->date(), QDate(2024, 3, 31));
        EXPECT_EQ(test::namedChild<QLabel>(w, "lRunPeriod")->text(),
                  QStringLiteral("Période : depuis la dernière clôture jusqu'au 31/03/2024"));
        // The end of the period is the user's in both modes; only the start is replaced when
        // running from the last closing.
        EXPECT_EQ(w->statementOptions().periodEnd, QDate(2024, 3, 31));
        // Back on the welcome page, a run over any period starts where the user said.
        w->WizardButtonClick(Button::Back);
        // Changing the mode unlocks the start field, which must show the user's date and not the
        // bound of the run just made.
        test::namedChild<QRadioButton>(w, "rbRecalculate")->setChecked(true);
        EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMin")->date(), QDate(2024, 1, 1));
        w->close();
    }
    {
        auto settings = ui::openUserSettings();
        settings->beginGroup(QStringLiteral("TFDecomptes"));
        EXPECT_EQ(settings->value(QStringLiteral("EDateMin")).toDate(), QDate(2024, 1, 1));
        // Goes through all stored keys, not just the start date, so the bound cannot slip in
        // through another option either.
        for (const QString &key : settings->allKeys())
            EXPECT_FALSE(settings->value(key).toString().contains(QLatin1String("1900")))
                << key.toStdString();
        // A profile that kept the bound before is not believed.
        settings->setValue(QStringLiteral("EDateMin"), QDate(1900, 1, 1));
    }
    // The stored 1900 date is dropped and the start comes from the clock instead: 10 May 2025
    // gives 1 January 2025.
    auto w = wizard(QDate(2025, 5, 10));
    EXPECT_EQ(test::namedChild<QDateEdit>(w, "EDateMin")->date(), QDate(2025, 1, 1));

    // A run over any period shows its own start.
    test::namedChild<QRadioButton>(w, "rbRecalculate")->setChecked(true);
    // runToSummary sets the dates again, so the label is expected to name 1 January 2024 and not
    // the default checked just before.
    runToSummary(*w);
    EXPECT_EQ(test::namedChild<QLabel>(w, "lRunPeriod")->text(),
              QStringLiteral("Période : du 01/01/2024 au 31/03/2024"));
}

TEST_F(StatementWizardTest, WelcomeRunSummaryActionsAllDone)
{
    auto w = wizard();
    runToSummary(*w);
    // The progress page is shown only while it is of use; once the run has succeeded it is taken
    // out of the pages.
    EXPECT_FALSE(w->isPageVisible(w->page(TFDecomptes::Page::Progress)));
    EXPECT_FALSE(test::namedChild<QLabel>(w, "lTime2")->text().isEmpty());
    // One row per payee and company; the sums are those of the work tables.
    ASSERT_EQ(w->summaryRows()->rowCount(), 2);
    // Compared with a tolerance because the left side adds doubles row by row while the server
    // makes its own sum.
    EXPECT_NEAR(sum(*w->summaryRows(), QStringLiteral("solde")),
                value(QStringLiteral("SELECT sum(solde) FROM tmpbenef")).toDouble(), 1e-6);
    EXPECT_NEAR(sum(*w->summaryRows(), QStringLiteral("brut")),
                value(QStringLiteral("SELECT sum(brut) FROM tmpbenef")).toDouble(), 1e-6);
    EXPECT_FALSE(test::namedChild<ui::GridView>(w, "VResume")->footerText(QStringLiteral("solde")).isEmpty());
    // The rows are grouped by company, so the top level of the view holds companies and the payees
    // are their children. Source row numbers are therefore not view row numbers.
    EXPECT_EQ(test::namedChild<ui::GridView>(w, "VResume")->groupColumns(),
              QStringList{QStringLiteral("nomsociete")});
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(w->summaryRows()->value(r, QStringLiteral("Paiement")).toString(),
                  QStringLiteral("Selon seuil"));
        // 0 stands for "Selon seuil", the choice every row has after a run.
        EXPECT_EQ(w->summaryRows()->value(r, QStringLiteral("DoWePay")).toInt(), 0);
    }
    EXPECT_FALSE(test::namedChild<QPushButton>(w, "BDebug")->isHidden());
    EXPECT_TRUE(test::namedChild<QPushButton>(w, "BPreFlightChecks")->isHidden());
    // The panel must be hidden exactly when the run left no error. It is checked against the
    // table, so the test does not depend on whether this run leaves any.
    EXPECT_EQ(test::namedChild<QWidget>(w, "infoPanel")->isHidden(),
              value(QStringLiteral("SELECT count(*) FROM tmperrors")) == QStringLiteral("0"));

    // "Pay ?" buttons, then the header button resets the choices.
    QTreeView *view = test::namedChild<ui::GridView>(w, "VResume")->view();
    ASSERT_EQ(view->model()->rowCount(), 1); // one company
    EXPECT_TRUE(view->isExpanded(view->model()->index(0, 0)));
    // The buttons are numbered 0 for not paying, 1 for the threshold and 2 for paying. Row 0 is
    // set to not pay here, and row 1 to pay further down.
    w->payButtonClick(0, 0);
    // Ticking all rows must change neither the payment choice just made nor the expanded state of
    // the groups.
    w->resumeAll();
    EXPECT_TRUE(view->isExpanded(view->model()->index(0, 0)));
    // A collapsed group is opened again at once, so no payee can be hidden from the user.
    view->collapse(view->model()->index(0, 0));
    EXPECT_TRUE(view->isExpanded(view->model()->index(0, 0))) << "groups stay expanded";
    EXPECT_EQ(w->summaryRows()->value(0, QStringLiteral("Paiement")).toString(),
              QStringLiteral("Ne pas payer"));
    EXPECT_EQ(w->summaryRow(0).choice, PaymentChoice::DoNotPay);
    w->payButtonClick(1, 2);
    EXPECT_EQ(w->summaryRows()->value(1, QStringLiteral("Paiement")).toString(), QStringLiteral("Payer"));
    // Reads the results again from the work tables, which puts both rows back on the threshold
    // choice.
    test::namedChild<QToolButton>(w, "BOpenResults")->click();
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Summary));
    EXPECT_EQ(w->summaryRows()->value(0, QStringLiteral("Paiement")).toString(),
              QStringLiteral("Selon seuil"));
    EXPECT_EQ(w->summaryRows()->value(1, QStringLiteral("DoWePay")).toInt(), 0);
    // The options handed to a production carry the identifier of the run in the work tables;
    // productions refuse to go on when the two no longer agree.
    EXPECT_EQ(w->statementOptions().idCalculation,
              value(QStringLiteral("SELECT idcalculation FROM tmpcalcul")).toInt());
    EXPECT_EQ(w->statementOptions().periodEnd, QDate(2024, 3, 31));

    // Back from the summary skips the progress page.
    w->WizardButtonClick(Button::Back);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Welcome));
    // The results can be opened from the welcome page too, without a new run, which brings the
    // wizard back to the summary.
    test::namedChild<QToolButton>(w, "BOpenResults")->click();

    // Actions: Next waits for a box; the closing runs on every ticked row.
    w->WizardButtonClick(Button::Next);
    ASSERT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Actions));
    EXPECT_FALSE(test::namedChild<QPushButton>(w, "BNext")->isEnabled());
    // click() is used rather than setChecked() because Next is refreshed by the clicked signal,
    // which setChecked() does not emit.
    test::namedChild<QCheckBox>(w, "ckCloturer")->click();
    EXPECT_TRUE(test::namedChild<QPushButton>(w, "BNext")->isEnabled());
    // The footer of the tick column counts the ticked rows: 2 for both payees, then 0 after
    // resumeNone.
    w->resumeAll();
    EXPECT_EQ(test::namedChild<ui::GridView>(w, "VResume")->footerText(QStringLiteral("checked")),
              QStringLiteral("2"));
    w->resumeNone();
    EXPECT_EQ(test::namedChild<ui::GridView>(w, "VResume")->footerText(QStringLiteral("checked")),
              QStringLiteral("0"));
    // Ticked again because resumeNone has just cleared the rows, and the actions loop would
    // otherwise have nothing to do.
    w->resumeAll();
    // The loop has ended when this call returns, so the page, the log and the tables can be
    // checked without waiting. Both payees are closed together, so the contracts they share do not
    // block the closing.
    w->WizardButtonClick(Button::Next);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::AllDone))
        << test::namedChild<QPlainTextEdit>(w, "mLog2")->toPlainText().toStdString();
    const QStringList log = logLines(*w);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), QStringLiteral("A (1) soc=1"));
    EXPECT_TRUE(log.contains(QStringLiteral("B (2) soc=1")));
    EXPECT_EQ(test::namedChild<QProgressBar>(w, "pb2")->value(), 2);
    // The closing has to leave records for both payees, not only for the first one in the log.
    EXPECT_EQ(value(QStringLiteral("SELECT count(DISTINCT idbeneficiaire) FROM benefcontrats")),
              QStringLiteral("2"));
    EXPECT_FALSE(test::namedChild<QPushButton>(w, "BFinish")->isHidden());
}

TEST_F(StatementWizardTest, ErrorsPanelErrorCardsAndDebugFilter)
{
    auto w = wizard();
    runToSummary(*w);
    // The run may have left errors of its own; they are removed so that the four rows inserted
    // next are the whole list.
    conn->exec(QStringLiteral("DELETE FROM tmperrors"));
    // The type decides which card a row opens: CTR opens the contract with idcontrat, VEN the sale
    // with idvente, and SUP the release with the number in the idvente column, here 13. An unknown
    // type such as XXX opens nothing.
    conn->exec(
        QStringLiteral("INSERT INTO tmperrors (idvente, idcontrat, typ, msg) VALUES"
                       " (11, 1, 'CTR', 'contrat'), (12, 2, 'VEN', 'vente'), (13, 3, 'SUP', 'support'),"
                       " (14, 3, 'XXX', 'autre')"));
    // The errors were changed behind the wizard's back, so the results are read again before the
    // panel can show them.
    w->OpenCalculationResults();
    EXPECT_FALSE(test::namedChild<QWidget>(w, "infoPanel")->isHidden());
    EXPECT_FALSE(test::namedChild<QPushButton>(w, "BShowErrors")->isHidden());

    QStringList opened;
    for (const char *key : {"idcontrat", "idvente", "idsupport", "idbeneficiaire"}) {
        const QString k = QLatin1String(key);
        // `k` is captured by copy because it changes on each turn, and `opened` by reference
        // because the openers fill the test's list. TearDown removes these openers.
        registerCardOpener(k, [&opened, k](int id) { opened << QStringLiteral("%1=%2").arg(k).arg(id); });
    }
    test::namedChild<QPushButton>(w, "BShowErrors")->click();
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Errors));
    EXPECT_TRUE(test::namedChild<QWidget>(w, "infoPanel")->isHidden());
    for (int r = 0; r < w->errorRows()->rowCount(); ++r)
        w->errorDoubleClick(r);
    // Three cards for four rows, in the order inserted: the XXX row adds nothing and raises no
    // error.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("idcontrat=1"), QStringLiteral("idvente=12"),
                                   QStringLiteral("idsupport=13")}));
    w->WizardButtonClick(Button::Back);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Summary));
    // The errors page is only an excursion from the summary; leaving it hides it again, and the
    // debug page behaves the same below.
    EXPECT_FALSE(w->isPageVisible(w->page(TFDecomptes::Page::Errors)));
    opened.clear();
    w->summaryDoubleClick(1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("idbeneficiaire=%1").arg(w->summaryRow(1).idbeneficiaire)});

    conn->exec(QStringLiteral(
        "INSERT INTO debug (dt, t) VALUES (now(), 'alpha'), (now(), 'beta'), (now(), 'ALPHABET')"));
    // Counted after the insert rather than fixed at 3, because the run can write debug lines too.
    const int all = value(QStringLiteral("SELECT count(*) FROM debug")).toInt();
    test::namedChild<QPushButton>(w, "BDebug")->click();
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Debug));
    EXPECT_EQ(test::namedChild<ui::GridView>(w, "vDebug")->visibleRowCount(), all);
    // Typed key by key so that the filter follows the field's own signals. It matches part of the
    // text and ignores case, so "alpha" keeps 'alpha' and 'ALPHABET' but not 'beta'.
    QTest::keyClicks(test::namedChild<QLineEdit>(w, "EFilter"), QStringLiteral("alpha"));
    EXPECT_EQ(test::namedChild<ui::GridView>(w, "vDebug")->visibleRowCount(), 2);
    test::namedChild<QLineEdit>(w, "EFilter")->clear();
    EXPECT_EQ(test::namedChild<ui::GridView>(w, "vDebug")->visibleRowCount(), all);
    w->WizardButtonClick(Button::Back);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Summary));
    EXPECT_FALSE(w->isPageVisible(w->page(TFDecomptes::Page::Debug)));
}

TEST_F(StatementWizardTest, ActionsLoopStopsAfterTheFirstFailedRow)
{
    auto w = wizard();
    runToSummary(*w);
    QStringList calls;
    // The four steps are replaced by recorders that note a letter and the payee number, so "P1" is
    // the PDF of payee 1. Only this one fails.
    w->actionSteps.exportPdf = [&](const StatementRow &row) {
        calls << QStringLiteral("P%1").arg(row.idbeneficiaire);
        throw std::runtime_error("disque plein");
    };
    w->actionSteps.exportExcel = [&](const StatementRow &row) {
        calls << QStringLiteral("X%1").arg(row.idbeneficiaire);
    };
    w->actionSteps.sendEmail = [&](const StatementRow &row) {
        calls << QStringLiteral("M%1").arg(row.idbeneficiaire);
    };
    w->actionSteps.close = [&](const StatementRow &row, const QList<StatementRow> &, const ClosingLog &) {
        calls << QStringLiteral("C%1").arg(row.idbeneficiaire);
        return true;
    };
    w->resumeAll();
    w->WizardButtonClick(Button::Next);
    ASSERT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Actions));
    test::namedChild<QCheckBox>(w, "ckExportPDF")->setChecked(true);
    test::namedChild<QCheckBox>(w, "ckExportExcel")->setChecked(true);
    test::namedChild<QCheckBox>(w, "ckEnvoyerParEmail")->setChecked(true);
    test::namedChild<QCheckBox>(w, "ckCloturer")->setChecked(true);
    // setChecked() does not emit clicked, so the handler is called by hand to bring the page up to
    // date with the boxes.
    w->ckExportExcelClick();

    // "Export Excel" without a format: the message, nothing runs.
    w->WizardButtonClick(Button::Next);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Actions));
    EXPECT_TRUE(interaction.messages.contains(QStringLiteral("Vous devez choisir un format d'export")));
    EXPECT_TRUE(calls.isEmpty());

    // No service is installed in this test, so the format list is empty until an entry is added by
    // hand.
    test::namedChild<QComboBox>(w, "cbFormatsExport")->addItem(QStringLiteral("Standard"));
    test::namedChild<QComboBox>(w, "cbFormatsExport")->setCurrentIndex(0);
    w->WizardButtonClick(Button::Next);
    // The failed PDF does not stop the Excel and e-mail steps of the same row, but it does prevent
    // its closing, so there is no "C1". The loop then stops, and nothing is recorded for payee 2.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("P1"), QStringLiteral("X1"), QStringLiteral("M1")}));
    EXPECT_EQ(logLines(*w),
              (QStringList{QStringLiteral("A (1) soc=1"),
                           QStringLiteral("  ! Erreur sur export PDF : disque plein"),
                           QStringLiteral("  ! Clôture non faite : une action précédente a échoué")}));
    EXPECT_EQ(test::namedChild<QProgressBar>(w, "pb2")->maximum(), 2);
    // The bar is filled to its maximum even though the second row was not processed, so it does
    // not look as if work were still going on.
    EXPECT_EQ(test::namedChild<QProgressBar>(w, "pb2")->value(), 2);
    // After a failure the wizard stays on this page, where the log is, instead of moving to the
    // final page.
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Progress2));
    EXPECT_FALSE(w->isLoopRunning());
}

// Calls the per-row function directly, without a wizard, to check its log lines and its result for
// each way a step can fail.
TEST_F(StatementWizardTest, ActionErrorsAreLoggedEachWithItsLine)
{
    StatementRow row;
    row.nom = QStringLiteral("A");
    row.idbeneficiaire = 1;
    row.idsociete = 1;
    BeneficiaryActionSteps steps;
    steps.exportPdf = [](const StatementRow &) {};
    steps.exportExcel = [](const StatementRow &) { throw std::runtime_error("format"); };
    steps.sendEmail = [](const StatementRow &) { throw std::runtime_error("smtp"); };
    // The return type is spelled out because the body only throws; without it the lambda would
    // return void and would not fit a step that must give a bool.
    steps.close = [](const StatementRow &, const QList<StatementRow> &, const ClosingLog &) -> bool {
        throw std::runtime_error("verrou");
    };
    QStringList log;
    auto write = [&](const QString &l) { log << l; };
    // The flags stand in the order PDF, Excel, e-mail, closing, which is also the order in which
    // the steps run.
    ChosenActions all{true, true, true, true};
    EXPECT_FALSE(ProcessBeneficiaryActions(row, all, steps, write));
    // Two steps fail and each has its own line, but "verrou" is absent: the closing is not even
    // called once an earlier step has failed.
    EXPECT_EQ(log, (QStringList{QStringLiteral("A (1) soc=1"),
                                QStringLiteral("  ! Erreur sur export Excel : format"),
                                QStringLiteral("  ! Erreur sur envoi par email : smtp"),
                                QStringLiteral("  ! Clôture non faite : une action précédente a échoué")}));
    log.clear();
    // With the closing alone there is no earlier failure to hold it back, so it is called and its
    // exception is logged.
    EXPECT_FALSE(ProcessBeneficiaryActions(row, ChosenActions{false, false, false, true}, steps, write));
    EXPECT_EQ(log.last(), QStringLiteral("  ! Erreur sur clôture : verrou"));
    // A closing that fails logs itself: no line of the loop.
    steps.close = [](const StatementRow &, const QList<StatementRow> &, const ClosingLog &l) {
        l(QStringLiteral("Clôture avortée : test"));
        return false;
    };
    log.clear();
    EXPECT_FALSE(ProcessBeneficiaryActions(row, ChosenActions{false, false, false, true}, steps, write));
    EXPECT_EQ(log, (QStringList{QStringLiteral("A (1) soc=1"), QStringLiteral("Clôture avortée : test")}));
}

TEST_F(StatementWizardTest, NoTickedRowGoesToAllDoneAtOnce)
{
    auto w = wizard();
    runToSummary(*w);
    bool ran = false;
    w->actionSteps.close = [&](const StatementRow &, const QList<StatementRow> &, const ClosingLog &) {
        // Assigns and returns in one expression: the step notes that it was called and reports
        // success.
        return ran = true;
    };
    // After a run no row is ticked, so Next is pressed without any call to resumeAll.
    w->WizardButtonClick(Button::Next);
    test::namedChild<QCheckBox>(w, "ckCloturer")->click();
    w->WizardButtonClick(Button::Next);
    // Next is allowed with a chosen action and no row. The loop has nothing to do and so cannot
    // fail, which leads straight to the final page with an empty log.
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::AllDone));
    EXPECT_TRUE(test::namedChild<QPlainTextEdit>(w, "mLog2")->toPlainText().isEmpty());
    EXPECT_FALSE(ran);
}

TEST_F(StatementWizardTest, ACloseDuringTheLoopWaitsForItsEnd)
{
    auto w = wizard();
    runToSummary(*w);
    QPointer<TFDecomptes> alive(w.get());
    // The window belongs to the unique_ptr. If closing also deleted it, it would be destroyed
    // twice, and the check after the loop would read a dead object.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    int rows = 0;
    w->actionSteps.close = [&](const StatementRow &, const QList<StatementRow> &, const ClosingLog &) {
        // The first row tries to close the window from inside the loop. close() returns false, but
        // the request is remembered and carried out after the last row.
        if (++rows == 1) {
            EXPECT_FALSE(w->close()); // refused while the loop runs
        }
        return true;
    };
    w->resumeAll();
    w->WizardButtonClick(Button::Next);
    test::namedChild<QCheckBox>(w, "ckCloturer")->click();
    w->WizardButtonClick(Button::Next);
    // The second row is still processed, so the request to close does not cut the loop short.
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(w->isHidden()); // closed once the loop ended
}

TEST_F(StatementWizardTest, OpenedOnceByItsAction)
{
    const auto dm = installServices();
    const ui::MainActionHandler *handler = ui::mainActionHandler(QStringLiteral("aStatements"));
    ASSERT_NE(handler, nullptr);
    {
        ui::MdiArea area;
        (*handler)(area, nullptr);
        (*handler)(area, nullptr);
        // The action was called twice, yet there is one window: the second call has to find the
        // one already open.
        ASSERT_EQ(area.subWindowList().size(), 1);
        auto *w = qobject_cast<TFDecomptes *>(area.subWindowList().first()->widget());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->payeeChoices()->rowCount(), 2);
        test::namedChild<QPushButton>(w, "BCancel")->click();
        // Deletion on close is deferred to the event loop, which does not run here, so the pending
        // deletions are delivered by hand before the area is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(area.subWindowList().isEmpty());
    }
    // The handler would otherwise stay registered after the data module of this test is gone.
    ui::registerMainAction(QStringLiteral("aStatements"), {});
}

TEST_F(StatementWizardTest, AFailedRunStaysOnTheProgressPage)
{
    auto w = wizard();
    w->preBenefAll();
    // The trigger makes the first insert into a work table fail, so the run starts normally and
    // breaks on the server halfway. runToSummary cannot be used here, as it expects to reach the
    // summary.
    conn->execScript(QStringLiteral("CREATE FUNCTION failing() RETURNS trigger LANGUAGE plpgsql AS"
                                  " $$BEGIN RAISE EXCEPTION 'tmpctr en panne'; END$$;"
                                  " CREATE TRIGGER failing BEFORE INSERT ON tmpctr FOR EACH ROW"
                                  " EXECUTE FUNCTION failing();"));
    test::namedChild<QDateEdit>(w, "EDateMin")->setDate(QDate(2024, 1, 1));
    test::namedChild<QDateEdit>(w, "EDateMax")->setDate(QDate(2024, 3, 31));
    w->WizardButtonClick(Button::Next);
    ASSERT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Progress));
    // Back is disabled during the run, so its return is the sign that the run has ended, whatever
    // its result.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return test::namedChild<QPushButton>(w, "BBack")->isEnabled(); }, 30000));
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Progress));
    EXPECT_FALSE(w->isPageVisible(w->page(TFDecomptes::Page::Summary)));
    // With no results to show, the only way out is back to the welcome page.
    EXPECT_FALSE(test::namedChild<QPushButton>(w, "BNext")->isEnabled());
    w->WizardButtonClick(Button::Back);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Welcome));
}

namespace
{

// Clicks button `button` in a summary row's cell, as the user does.
void clickCellButton(TFDecomptes &w, int sourceRow, const QString &field, int button)
{
    // Focusing the source row lets the grid find the matching view index inside its company group;
    // the sibling in the wanted column is then the cell to click.
    test::namedChild<ui::GridView>(w, "VResume")->focusSourceRow(sourceRow);
    QTreeView *view = test::namedChild<ui::GridView>(w, "VResume")->view();
    const QModelIndex index = view->currentIndex().siblingAtColumn(w.summaryRows()->fieldIndex(field));
    ASSERT_TRUE(index.isValid());
    // visualRect gives usable coordinates only for a cell within the viewport, so the cell is
    // brought into view before it is measured.
    view->scrollTo(index);
    const QRect r = view->visualRect(index);
    ASSERT_TRUE(r.isValid());

    // The delegate that draws the buttons also tells where they are, so the test keeps no pixel
    // positions of its own.
    auto *buttons = qobject_cast<RowButtonsDelegate *>(view->itemDelegateForColumn(index.column()));
    ASSERT_NE(buttons, nullptr);
    const QPoint at = buttons->buttonRect(r, button).center();
    // The click goes to the viewport and not to the view, because visualRect is given in viewport
    // coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Ties the global registration to a scope, so the producer is removed even when an ASSERT leaves
// the test early.
struct ProducerRegistration {
    explicit ProducerRegistration(ProduceStatementFn f) { registerStatementProducer(std::move(f)); }
    ~ProducerRegistration() { registerStatementProducer({}); }
};

} // namespace

TEST_F(StatementWizardTest, TheRegisteredProductionServesPreviewEmailAndPdf)
{
    QStringList calls;
    // Registered before the wizard opens, since the PDF and e-mail boxes are already enabled when
    // it does. Declared after `calls`, so it is unregistered before the list its lambda writes to
    // is destroyed.
    ProducerRegistration producer(
        [&](db::Connection &, const StatementOptions &o, const StatementRow &r, QChar a) {
            // Each call becomes one line with the action letter, the payee and company, and the
            // choices it was given. The letters are A for the preview, M for the e-mail and P for
            // the PDF. The run identifier varies, so only its being positive is noted, as 1.
            calls << QStringLiteral("%1 %2/%3 pay=%4 bc=%5 run=%6 %7")
                         .arg(a)
                         .arg(r.idbeneficiaire)
                         .arg(r.idsociete)
                         .arg(int(r.choice))
                         .arg(r.orderNumber)
                         .arg(o.idCalculation > 0)
                         .arg(o.subtitle);
        });
    auto w = wizard();
    EXPECT_TRUE(test::namedChild<QCheckBox>(w, "ckExportPDF")->isEnabled());
    EXPECT_TRUE(test::namedChild<QCheckBox>(w, "ckEnvoyerParEmail")->isEnabled());
    runToSummary(*w);
    // Set after the run to show that the options are read when a statement is produced, not when
    // it is calculated.
    test::namedChild<QLineEdit>(w, "ESousTitre")->setText(QStringLiteral("T1"));
    // There are two rows, so payee 1 is in row 0 or else in row 1.
    const int row = w->summaryRows()->value(0, QStringLiteral("idbeneficiaire")).toInt() == 1 ? 0 : 1;
    w->summaryRows()->setValue(row, w->summaryRows()->fieldIndex(QStringLiteral("NumBonDeCommande")),
                               QStringLiteral("BC-7"));
    // Clicks on the third button, which makes the choice "Payer"; the producer sees it as pay=1.
    clickCellButton(*w, row, QStringLiteral("Paiement"), 2);
    EXPECT_EQ(w->summaryRows()->value(row, QStringLiteral("Paiement")).toString(), QStringLiteral("Payer"));
    clickCellButton(*w, row, QStringLiteral("BButtons"), 0);
    clickCellButton(*w, row, QStringLiteral("BButtons"), 1);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("A 1/1 pay=1 bc=BC-7 run=1 T1"),
                                  QStringLiteral("M 1/1 pay=1 bc=BC-7 run=1 T1")}));

    calls.clear();
    w->resumeAll();
    w->WizardButtonClick(Button::Next);
    test::namedChild<QCheckBox>(w, "ckExportPDF")->click();
    w->WizardButtonClick(Button::Next);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::AllDone));
    // Both rows are ticked, so each gives one PDF. Only the line of payee 1 is compared in full,
    // as it carries the choice and order number entered above.
    EXPECT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls.contains(QStringLiteral("P 1/1 pay=1 bc=BC-7 run=1 T1")))
        << calls.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StatementWizardTest, PreFlightChecksOpenBesideTheWizard)
{
    QTemporaryDir program;
    ASSERT_TRUE(QFile::copy(test::resourcePath(QStringLiteral("PreFlightChecks.xml")),
                            program.filePath(QStringLiteral("PreFlightChecks.xml"))));
    const QString before = startupValues().ProgramDir;
    // The start-up values are global, so the folder is changed only around the click that opens
    // the checks, then put back for the other tests.
    startupValues().ProgramDir = program.path() + QLatin1Char('/');
    auto w = wizard();
    test::namedChild<QPushButton>(w, "BPreFlightChecks")->click();
    startupValues().ProgramDir = before;
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QLatin1Char('\n')).toStdString();
    QPointer<TFPreFlightChecks> checks;
    // The window is not a child that can be asked for by name, so it is looked for among the
    // visible top-level windows.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<TFPreFlightChecks *>(top); c && c->isVisible())
            checks = c;
    ASSERT_FALSE(checks.isNull());
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Welcome)); // not waited for
    checks->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The QPointer turns null when the window is deleted, which shows that closing it also frees
    // it.
    EXPECT_TRUE(checks.isNull());
}

// After a real run, "États de synthèse" and the "Export Excel" action write
// their workbooks; "aImprimeComptes" opens its preview.
TEST_F(StatementWizardTest, WorkbooksAndReportsFromTheRegisteredServices)
{
    QTemporaryDir program, working, exports;
    const auto dm = installServices(program.path(), working.path());

    auto w = wizard();
    // The only entry comes from the export format file copied into the program folder, so the
    // services have to be installed before the wizard is opened.
    ASSERT_EQ(test::namedChild<QComboBox>(w, "cbFormatsExport")->count(), 1);
    EXPECT_EQ(test::namedChild<QComboBox>(w, "cbFormatsExport")->itemText(0),
              QStringLiteral("Relevé artiste (court)"));
    runToSummary(*w);
    test::namedChild<QPushButton>(w, "BSynthesis")->click();
    EXPECT_TRUE(
        QFile::exists(QDir(working.path()).filePath(QStringLiteral("zelmo_Synthèse bénéficiaires.xlsx"))))
        << interaction.messages.join(QLatin1Char('\n')).toStdString();

    w->resumeAll();
    w->WizardButtonClick(Button::Next);
    test::namedChild<QCheckBox>(w, "ckExportExcel")->click();
    test::namedChild<QComboBox>(w, "cbFormatsExport")->setCurrentIndex(0);
    test::namedChild<QLineEdit>(w, "EPdfPath")->setText(exports.path());
    w->WizardButtonClick(Button::Next);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::AllDone))
        << test::namedChild<QPlainTextEdit>(w, "mLog2")->toPlainText().toStdString();
    // entryList sorts by name, so the order is stable. Each name is made of the payee and the end
    // of the period, 31 March 2024 giving 20240331.
    EXPECT_EQ(QDir(exports.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("A - Statement 20240331.xlsx"),
                           QStringLiteral("B - Statement 20240331.xlsx")}));
    EXPECT_EQ(test::namedChild<QProgressBar>(w, "pb2")->value(), 2);
    EXPECT_EQ(test::namedChild<QProgressBar>(w, "pb2")->maximum(), 2);

    const ui::MainActionHandler *handler = ui::mainActionHandler(QStringLiteral("aImprimeComptes"));
    ASSERT_NE(handler, nullptr);
    ui::MdiArea area;
    (*handler)(area, nullptr);
    ReportPreview *preview = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<ReportPreview *>(top); p && p->isVisible())
            preview = p;
    ASSERT_NE(preview, nullptr);
    // The preview is modal, yet the handler has already returned: it does not wait for the window
    // to be closed, and so cannot block the test.
    EXPECT_TRUE(preview->isModal());
    EXPECT_TRUE(preview->document().pageTexts(0).contains(QStringLiteral("Solde des comptes")));
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Done while the data module is still alive; TearDown runs only after this test's local
    // variables are gone.
    for (const char *action : {"aStatements", "aImprimeComptes"})
        ui::registerMainAction(QLatin1String(action), {});
    registerStatementWorkbooks({});
    registerSynthesisWorkbook({});
}

// The command line and the wizard, each with its defaults, print one
// statement the same: same layout, same date line, same text.
TEST_F(StatementWizardTest, TheCommandLineWritesTheWizardsStatement)
{
    QTemporaryDir program, working, exports;
    const auto dm = installServices(program.path(), working.path());
    // The shipped translations, as the program's start-up loads them.
    ASSERT_GT(
        Translations(*conn).ImportTranslationsCsv(QCoreApplication::applicationDirPath() + QLatin1Char('/')),
        0);
    auto w = wizard();
    runToSummary(*w);
    // One payee is enough for the comparison, so payee 2 alone is ticked, and exactly one file is
    // expected in the folder.
    w->resumeNone();
    const int row = w->summaryRows()->value(0, QStringLiteral("idbeneficiaire")).toInt() == 2 ? 0 : 1;
    w->summaryRows()->setValue(row, w->summaryRows()->fieldIndex(QStringLiteral("checked")), true);
    w->WizardButtonClick(Button::Next);
    test::namedChild<QCheckBox>(w, "ckExportPDF")->click();
    test::namedChild<QLineEdit>(w, "EPdfPath")->setText(exports.path());
    w->WizardButtonClick(Button::Next);
    ASSERT_EQ(w->currentPage(), w->page(TFDecomptes::Page::AllDone))
        << test::namedChild<QPlainTextEdit>(w, "mLog2")->toPlainText().toStdString();
    const QStringList written = QDir(exports.path()).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(QLatin1Char('|')).toStdString();

    const QString out = QDir(working.path()).filePath(QStringLiteral("tool.pdf"));
    // The tool works on the same scratch database and is asked for company 1 and payee 2, so it
    // prints the statement the wizard has just written.
    const test::StatementToolRun tool =
        test::runStatementTool(scratch->database.name(),
                               {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--payee"),
                                QStringLiteral("2"), QStringLiteral("--out"), out});
    ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();

    const QString byWizard = test::pdfText(QDir(exports.path()).filePath(written[0]));
    const QString byTool = test::pdfText(out);
    EXPECT_TRUE(byWizard.contains(QStringLiteral("Arrêté de compte"))) << byWizard.toStdString();
    // Both statements carry the current date, so the comparison below also covers the date line.
    EXPECT_TRUE(byWizard.contains(QStringLiteral("Le ") +
                                  QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))))
        << byWizard.toStdString();
    // The extracted texts are compared rather than the files, because two PDF files of the same
    // content can differ in their bytes.
    EXPECT_EQ(byTool, byWizard);
}

// A shares C1 and its child C2 with B: closing A without B is refused before
// any action of any row, one line per contract in the log and the message.
TEST_F(StatementWizardTest, ClosingOnePayeeOfASharedContractIsRefusedBeforeAnything)
{
    auto w = wizard();
    runToSummary(*w);
    QStringList calls;
    w->actionSteps.exportPdf = [&](const StatementRow &row) {
        calls << QStringLiteral("P%1").arg(row.idbeneficiaire);
    };
    // Packs the state that a closing changes into one string: three row counts, then the last
    // closing date of the contracts in a fixed order. Taken before and after, it shows any change
    // with a single comparison.
    const QString closings = QStringLiteral(
        "SELECT (SELECT count(*) FROM benefcontrats) || ' ' || (SELECT count(*) FROM provisions) || ' '"
        " || (SELECT count(*) FROM ventesprojets) || ' ' || (SELECT string_agg(datedernierecloture::text, ','"
        " ORDER BY idcontrat) FROM contrats)");
    const QString before = value(closings);
    w->resumeNone();
    // Ticks payee 1 alone, which leaves B out of the closing of the contracts they share.
    for (int r = 0; r < w->summaryRows()->rowCount(); ++r)
        if (w->summaryRows()->value(r, QStringLiteral("idbeneficiaire")).toInt() == 1)
            w->summaryRows()->setValue(r, w->summaryRows()->fieldIndex(QStringLiteral("checked")), true);
    w->WizardButtonClick(Button::Next);
    ASSERT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Actions));
    test::namedChild<QCheckBox>(w, "ckExportPDF")->setChecked(true);
    test::namedChild<QCheckBox>(w, "ckCloturer")->setChecked(true);
    w->ckExportExcelClick();
    w->WizardButtonClick(Button::Next);

    const QStringList refused{
        QStringLiteral(
            "Clôture refusée : le contrat C1 est aussi celui de B, qui n'est pas clôturé avec lui."),
        QStringLiteral(
            "Clôture refusée : le contrat C2 est aussi celui de B, qui n'est pas clôturé avec lui.")};
    EXPECT_EQ(logLines(*w), refused);
    ASSERT_FALSE(interaction.messages.isEmpty());
    EXPECT_EQ(interaction.messages.last(), refused.join(QLatin1Char('\n')));
    // The PDF step is recorded to show that the refusal comes before the loop: even an action that
    // would have worked is not started.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(value(closings), before);
    // The refusal is treated like a failed row, and the wizard stays on the page that shows its
    // log.
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Progress2));
}

// Another workstation's run replaced the work tables after the summary was
// shown: every production of the wizard stops, nothing written or queued.
TEST_F(StatementWizardTest, ProductionsStopOnceAnotherRunReplacedTheResults)
{
    QTemporaryDir program, working, exports;
    const auto dm = installServices(program.path(), working.path());

    auto w = wizard();
    runToSummary(*w);
    {
        // A second session stands for the other workstation; it runs the calculation for payee 1
        // alone with another identifier, and is closed at the end of the block. The wizard is not
        // told and still shows its old rows.
        auto other = otherSession();
        // The last argument, false, keeps the setting for the whole session and not just the
        // transaction, so the calculation in the next statement can still read it.
        other->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', '999', false)"));
        other->exec(
            QStringLiteral("SELECT processdecomptesNew('{1}', '{}', true, '2024-02-01', '2024-03-31')"));
    }
    const QString aborted =
        QStringLiteral("Production avortée : les résultats affichés ne sont plus ceux de ce calcul");
    // Counts the visible previews. Comparing the count before and after the clicks avoids
    // depending on windows that may already be open.
    const auto topLevelPreviews = [] {
        int n = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<ReportPreview *>(top) && top->isVisible())
                ++n;
        return n;
    };

    test::namedChild<QPushButton>(w, "BSynthesis")->click();
    EXPECT_EQ(interaction.messages, QStringList{aborted});
    EXPECT_TRUE(QDir(working.path()).entryList(QDir::Files).isEmpty());

    const int previews = topLevelPreviews();
    test::namedChild<QLineEdit>(w, "EPdfPath")->setText(exports.path());
    const int row = w->summaryRows()->value(0, QStringLiteral("idbeneficiaire")).toInt() == 1 ? 0 : 1;
    interaction.messages.clear();
    // Button 0 is the preview and button 1 the e-mail; each click is refused with one message of
    // its own.
    clickCellButton(*w, row, QStringLiteral("BButtons"), 0);
    clickCellButton(*w, row, QStringLiteral("BButtons"), 1);
    EXPECT_EQ(interaction.messages, (QStringList{aborted, aborted}));
    EXPECT_EQ(topLevelPreviews(), previews);

    w->resumeAll();
    w->WizardButtonClick(Button::Next);
    test::namedChild<QCheckBox>(w, "ckExportPDF")->setChecked(true);
    test::namedChild<QCheckBox>(w, "ckExportExcel")->setChecked(true);
    test::namedChild<QCheckBox>(w, "ckEnvoyerParEmail")->setChecked(true);
    w->ckExportExcelClick();
    test::namedChild<QComboBox>(w, "cbFormatsExport")->setCurrentIndex(0);
    w->WizardButtonClick(Button::Next);
    // The check is made for each production, so the three steps of the first row fail one by one,
    // and the loop stops before reaching B.
    EXPECT_EQ(logLines(*w), (QStringList{QStringLiteral("A (1) soc=1"),
                                         QStringLiteral("  ! Erreur sur export PDF : ") + aborted,
                                         QStringLiteral("  ! Erreur sur export Excel : ") + aborted,
                                         QStringLiteral("  ! Erreur sur envoi par email : ") + aborted}));
    EXPECT_TRUE(QDir(exports.path()).entryList(QDir::Files).isEmpty());
    // An e-mail is queued as a task, so an empty table shows that none is waiting to be sent.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tasks")), QStringLiteral("0"));

    // The results the tables hold shown again, the wizard produces them.
    test::namedChild<QToolButton>(w, "BOpenResults")->click();
    w->resumeAll();
    w->WizardButtonClick(Button::Next);
    // The boxes have kept their state from the first attempt, so Excel and e-mail are unticked and
    // the PDF stays ticked.
    test::namedChild<QCheckBox>(w, "ckExportExcel")->setChecked(false);
    test::namedChild<QCheckBox>(w, "ckEnvoyerParEmail")->setChecked(false);
    w->ckExportExcelClick();
    w->WizardButtonClick(Button::Next);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::AllDone))
        << test::namedChild<QPlainTextEdit>(w, "mLog2")->toPlainText().toStdString();
    // One file and not two: the other run was made for payee 1 alone, and the summary now shows
    // only that payee.
    EXPECT_EQ(QDir(exports.path()).entryList(QDir::Files).size(), 1);

    for (const char *action : {"aStatements", "aImprimeComptes"})
        ui::registerMainAction(QLatin1String(action), {});
    registerStatementWorkbooks({});
    registerSynthesisWorkbook({});
    // TearDown does not clear the producer, so it is done here.
    registerStatementProducer({});
}

namespace
{

// The source row of a payee on the summary.
int summaryRowOf(const TFDecomptes &w, int idbeneficiaire)
{
    for (int r = 0; r < w.summaryRows()->rowCount(); ++r)
        if (w.summaryRows()->value(r, QStringLiteral("idbeneficiaire")).toInt() == idbeneficiaire)
            return r;
    // Returned when the payee has no row; a caller should check for it before using the number as
    // a row.
    return -1;
}

// The view index of a summary row's cell.
QModelIndex summaryCell(TFDecomptes &w, int sourceRow, const QString &field)
{
    // Asking for a cell moves the current row of the grid, so a caller that needs no highlighted
    // row has to clear it afterwards.
    test::namedChild<ui::GridView>(w, "VResume")->focusSourceRow(sourceRow);
    return test::namedChild<ui::GridView>(w, "VResume")
        ->view()
        ->currentIndex()
        .siblingAtColumn(w.summaryRows()->fieldIndex(field));
}

// Clicks the check box of a summary row's "Sélect." cell, as the user does.
void clickSelectBox(TFDecomptes &w, int sourceRow)
{
    QTreeView *view = test::namedChild<ui::GridView>(w, "VResume")->view();
    const QModelIndex index = summaryCell(w, sourceRow, QStringLiteral("checked"));
    ASSERT_TRUE(index.isValid());
    // The box is drawn by the style, so its place is asked of the style with an option built like
    // the one used for drawing. Without the check indicator feature the style would not reserve
    // any room for the box.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.widget = view;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    ASSERT_TRUE(box.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

// Whether something (text) is drawn in `area` of the grid besides its background.
bool drawsSomethingIn(QTreeView *view, const QRect &area)
{
    const QImage shot = view->viewport()->grab().toImage();
    // The pixel just inside the corner is taken as the background, so the area must have one plain
    // colour behind its text. A selected or current cell can break that.
    const QRgb background = shot.pixel(area.topLeft() + QPoint(1, 1));
    // The outermost pixels are left out so that grid lines are not taken for text. One differing
    // pixel is enough.
    for (int y = area.top() + 1; y < area.bottom(); ++y)
        for (int x = area.left() + 1; x < area.right(); ++x)
            if (shot.pixel(x, y) != background)
                return true;
    return false;
}

} // namespace

TEST_F(StatementWizardTest, ThePayColumnShowsTheChoiceTheClosingActsOn)
{
    auto w = wizard();
    runToSummary(*w);
    QTreeView *view = test::namedChild<ui::GridView>(w, "VResume")->view();
    const int a = summaryRowOf(*w, 1);
    const int b = summaryRowOf(*w, 2);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);

    // The company's row: its whole name across the row, no buttons.
    const QModelIndex company = view->model()->index(0, 0);
    // The company name sits in the first column; without the span it would be cut at that column's
    // width.
    EXPECT_TRUE(view->isFirstColumnSpanned(0, QModelIndex()));
    const QString companyText = company.data().toString();
    EXPECT_TRUE(companyText.contains(QStringLiteral("Label Un"))) << companyText.toStdString();
    EXPECT_GE(view->visualRect(company).width(), view->fontMetrics().horizontalAdvance(companyText));
    const int payColumn = w->summaryRows()->fieldIndex(QStringLiteral("Paiement"));
    auto *pay = qobject_cast<RowButtonsDelegate *>(view->itemDelegateForColumn(payColumn));
    ASSERT_NE(pay, nullptr);
    const QRect companyRow = view->visualRect(company);
    // Clicks near the right end of the company row, where no button may answer; the choice of
    // payee A has to stay at 0.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(companyRow.right() - 20, companyRow.center().y()));
    EXPECT_EQ(w->summaryRows()->value(a, QStringLiteral("DoWePay")).toInt(), 0);

    // No internal name as a caption; "Aperçu" names the preview column but stays off the header.
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        const QString caption = view->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_NE(caption, QStringLiteral("BButtons"));
        EXPECT_NE(caption, QStringLiteral("Paiement"));
        EXPECT_NE(caption, QStringLiteral("checked"));
    }
    // The caption remains in the grid model even though the header does not show it, so both are
    // checked apart.
    EXPECT_EQ(test::namedChild<ui::GridView>(w, "VResume")
                  ->gridModel()
                  ->caption(w->summaryRows()->fieldIndex(QStringLiteral("BButtons"))),
              QStringLiteral("Aperçu"));

    // "Payer" on A, "Non" on B: the column reads the choices, in a room of its own beside the buttons.
    clickCellButton(*w, a, QStringLiteral("Paiement"), 2);
    clickCellButton(*w, b, QStringLiteral("Paiement"), 0);
    for (const auto &[row, text] :
         {std::pair{a, QStringLiteral("Payer")}, std::pair{b, QStringLiteral("Ne pas payer")}}) {
        const QModelIndex cell = summaryCell(*w, row, QStringLiteral("Paiement"));
        EXPECT_EQ(cell.data().toString(), text);
        const QRect r = view->visualRect(cell);
        // The room for the text runs from the left edge of the cell to the first button. It must
        // fit "Ne pas payer", the longer of the two labels, on both rows.
        const QRect textArea(r.left(), r.top(), pay->buttonRect(r, 0).left() - r.left(), r.height());
        EXPECT_GE(textArea.width(), view->fontMetrics().horizontalAdvance(QStringLiteral("Ne pas payer")));
        // Reading the cell made its row current. The highlight is removed so that the background
        // is plain before the pixels are compared.
        view->clearSelection();
        view->setCurrentIndex(QModelIndex());
        EXPECT_TRUE(drawsSomethingIn(view, textArea)) << text.toStdString();
    }
    // Every button shows its caption whole.
    const QRect cell = view->visualRect(summaryCell(*w, a, QStringLiteral("Paiement")));
    // The 4 extra pixels leave a small margin around each caption.
    for (int i = 0; i < 3; ++i)
        EXPECT_GE(pay->buttonRect(cell, i).width(),
                  view->fontMetrics().horizontalAdvance(QStringList{"Non", "Seuil", "Payer"}[i]) + 4);

    // A click on a "Sélect." box ticks it, and again unticks it.
    clickSelectBox(*w, a);
    EXPECT_TRUE(w->summaryRows()->value(a, QStringLiteral("checked")).toBool());
    EXPECT_EQ(test::namedChild<ui::GridView>(w, "VResume")->footerText(QStringLiteral("checked")),
              QStringLiteral("1"));
    // Two clicks on B bring it back to unticked, which shows that one click changes the box once
    // and not twice. The third click then ticks it for the closing.
    clickSelectBox(*w, b);
    clickSelectBox(*w, b);
    EXPECT_FALSE(w->summaryRows()->value(b, QStringLiteral("checked")).toBool());
    clickSelectBox(*w, b);
    EXPECT_EQ(test::namedChild<ui::GridView>(w, "VResume")->footerText(QStringLiteral("checked")),
              QStringLiteral("2"));
    // Ticking a row must not alter its payment choice, as the closing below uses both.
    EXPECT_EQ(w->summaryRows()->value(a, QStringLiteral("Paiement")).toString(), QStringLiteral("Payer"));
    // The summary as the user sees it now, photographed when ZELMO_SCREENSHOT_DIR names a folder.
    if (const QString shots = qEnvironmentVariable("ZELMO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        view->clearSelection();
        w->grab().save(QDir(shots).filePath(QStringLiteral("statement-summary.png")));
    }

    // The closing pays A's positive balance and carries B's.
    w->WizardButtonClick(Button::Next);
    test::namedChild<QCheckBox>(w, "ckCloturer")->click();
    w->WizardButtonClick(Button::Next);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::AllDone))
        << test::namedChild<QPlainTextEdit>(w, "mLog2")->toPlainText().toStdString();
    const QString log = test::namedChild<QPlainTextEdit>(w, "mLog2")->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("On paye"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("On ne paye pas"))) << log.toStdString();
    // The latest closing record of A's contract 3 holds a zero balance, because the amount was
    // paid. B was set not to be paid, so its latest record on contract 1 still carries 59.45.
    EXPECT_EQ(value(QStringLiteral("SELECT solde FROM benefcontrats WHERE idbeneficiaire = 1 AND idcontrat = "
                                   "3 ORDER BY datecloture DESC LIMIT 1"))
                  .toDouble(),
              0.0);
    EXPECT_NEAR(value(QStringLiteral("SELECT solde FROM benefcontrats WHERE idbeneficiaire = 2 AND idcontrat "
                                     "= 1 ORDER BY datecloture DESC LIMIT 1"))
                    .toDouble(),
                59.45, 1e-6);
}

TEST_F(StatementWizardTest, ErrorsAndDebugRowsShowTheirMessageWhole)
{
    auto w = wizard();
    runToSummary(*w);
    const QString message = QStringLiteral("Le canal de vente du contrat ne couvre ni le pays ni le type de "
                                           "distributeur de cette vente : elle ne rapporte rien à personne");
    conn->exec(
        QStringLiteral("INSERT INTO tmperrors (idvente, idcontrat, typ, msg) VALUES (1, 1, 'VEN', :m)"),
        {{QStringLiteral("m"), message}});
    conn->exec(QStringLiteral("INSERT INTO debug (dt, t) VALUES (now(), :m)"),
               {{QStringLiteral("m"), message}});
    // Reads the results again so that the inserted error reaches the grid.
    test::namedChild<QToolButton>(w, "BOpenResults")->click();
    w->showErrorsPage();
    for (auto [grid, field] : {std::pair{test::namedChild<ui::GridView>(w, "vErrors"), QStringLiteral("msg")},
                               std::pair{test::namedChild<ui::GridView>(w, "vDebug"), QStringLiteral("t")}}) {
        // The debug page is opened only on the second turn, after the errors grid has been
        // measured on its own page.
        if (grid == test::namedChild<ui::GridView>(w, "vDebug"))
            w->showDebugPage();
        SCOPED_TRACE(field.toStdString());
        QTreeView *view = grid->view();
        const int column = grid->source()->fieldIndex(field);
        QModelIndex cell;
        // The run may have left other rows, so the inserted one is found by its text and not by
        // its position.
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, column).data().toString() == message)
                cell = view->model()->index(r, column);
        ASSERT_TRUE(cell.isValid());
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), message);
        // The column must be at least as wide as the whole message, otherwise the view would cut
        // it short with an ellipsis.
        EXPECT_GE(view->header()->sectionSize(column), view->fontMetrics().horizontalAdvance(message));
    }
}

TEST_F(StatementWizardTest, NoBarStaysBusyAfterARefusedOrCancelledRun)
{
    auto w = wizard();
    auto busyBars = [&] {
        QStringList busy;
        // Qt shows a progress bar as busy when its minimum and maximum are both 0, so that state
        // is looked for. The names of the bars found are printed when a check fails.
        for (QProgressBar *b : w->page(TFDecomptes::Page::Progress)->findChildren<QProgressBar *>())
            if (b->minimum() == 0 && b->maximum() == 0)
                busy << b->objectName();
        return busy;
    };
    EXPECT_TRUE(busyBars().isEmpty());

    // The server refuses the run's own record: the run never starts.
    conn->execScript(QStringLiteral("CREATE FUNCTION refusing() RETURNS trigger LANGUAGE plpgsql AS"
                                  " $$BEGIN RAISE EXCEPTION 'calculs interdits'; END$$;"
                                  " CREATE TRIGGER refusing BEFORE INSERT ON calculations FOR EACH ROW"
                                  " EXECUTE FUNCTION refusing();"));
    w->preBenefAll();
    test::namedChild<QDateEdit>(w, "EDateMin")->setDate(QDate(2024, 1, 1));
    test::namedChild<QDateEdit>(w, "EDateMax")->setDate(QDate(2024, 3, 31));
    w->WizardButtonClick(Button::Next);
    EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Progress));
    // The refusal is known as soon as Next returns, so there is nothing to wait for, and the bars
    // must already be at rest.
    EXPECT_FALSE(w->isLoopRunning());
    EXPECT_TRUE(busyBars().isEmpty()) << busyBars().join(QLatin1Char(',')).toStdString();
    // Only the trigger is dropped; the function it called does nothing on its own, and the next
    // run can be recorded.
    conn->execScript(QStringLiteral("DROP TRIGGER refusing ON calculations;"));

    // A run interrupted at once.
    w->WizardButtonClick(Button::Back);
    w->WizardButtonClick(Button::Next);
    // Pressed right after Next, before any event is processed, so the interruption comes as early
    // as a user could possibly make it.
    test::namedChild<QPushButton>(w, "BInterrupt")->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return test::namedChild<QPushButton>(w, "BBack")->isEnabled(); }, 30000));
    EXPECT_TRUE(busyBars().isEmpty()) << busyBars().join(QLatin1Char(',')).toStdString();
}

// The same clicks on the summary of the wizard opened by its action in the
// main window's area, windowed and tabbed.
TEST_F(StatementWizardTest, TheSummaryAnswersClicksInsideTheMainWindow)
{
    const auto dm = installServices();
    const ui::MainActionHandler *handler = ui::mainActionHandler(QStringLiteral("aStatements"));
    ASSERT_NE(handler, nullptr);
    // Each turn has its own area and its own wizard, because the position of the viewport and the
    // clicks on it depend on how the window is framed.
    for (bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "tabbed" : "windowed");
        ui::MdiArea area;
        area.setTabbed(tabbed);
        area.resize(1200, 800);
        area.show();
        (*handler)(area, nullptr);
        ASSERT_EQ(area.subWindowList().size(), 1);
        QMdiSubWindow *sub = area.subWindowList().first();
        sub->resize(1100, 700);
        auto *w = qobject_cast<TFDecomptes *>(sub->widget());
        ASSERT_NE(w, nullptr);
        runToSummary(*w);
        const int a = summaryRowOf(*w, 1);
        const int b = summaryRowOf(*w, 2);
        clickCellButton(*w, a, QStringLiteral("Paiement"), 2);
        clickCellButton(*w, b, QStringLiteral("Paiement"), 0);
        EXPECT_EQ(summaryCell(*w, a, QStringLiteral("Paiement")).data().toString(), QStringLiteral("Payer"));
        EXPECT_EQ(summaryCell(*w, b, QStringLiteral("Paiement")).data().toString(),
                  QStringLiteral("Ne pas payer"));
        EXPECT_EQ(w->summaryRow(b).choice, PaymentChoice::DoNotPay);
        clickSelectBox(*w, b);
        EXPECT_TRUE(w->summaryRows()->value(b, QStringLiteral("checked")).toBool());
        // The click on B's box must reach B's row only; a shift between the clicked position and
        // the row would tick A instead.
        EXPECT_FALSE(w->summaryRows()->value(a, QStringLiteral("checked")).toBool());
        EXPECT_TRUE(
            test::namedChild<ui::GridView>(w, "VResume")->view()->isFirstColumnSpanned(0, QModelIndex()));
        test::namedChild<QPushButton>(w, "BCancel")->click();
        // The deletion is carried out before the area goes out of scope, so the next turn opens a
        // new wizard instead of finding the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(area.subWindowList().isEmpty());
    }
    ui::registerMainAction(QStringLiteral("aStatements"), {});
}
