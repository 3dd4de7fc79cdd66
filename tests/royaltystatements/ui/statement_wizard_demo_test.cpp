// The statement wizard offscreen on the demo label, as a newcomer takes it
// after scripts/run.sh: the first quarter of 2024 calculated, its errors
// panel, every statement written as a PDF and every payee closed; then the
// second quarter from the carried balances.
#include "royaltystatements/ui/TFDecomptes.h"

#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "royaltystatements/run/StatementRun.h"
#include "royaltystatements/ui/StatementProductionRegistration.h"
#include "royaltystatements/wizard/StatementServices.h"
#include "tests/royaltystatements/support/PdfReadBack.h"
#include "tests/support/NamedChild.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;
using Button = TFDecomptes::WizardButton;

namespace
{

// Loads the demo label into a scratch schema for each test and puts a recording interaction in
// place of the application's own, so messages are collected instead of shown. The helpers and
// wizards created here work on the fixture's connection, and a wizard must be gone before TearDown
// and the members' destruction.
class StatementWizardOnTheDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        scratch = std::make_unique<test::SchemaConnection>();
        // loadDemo returns an error text, empty on success. If the assertion fails, gtest skips
        // the test body but still runs TearDown, at a point where previous has not been set.
        ASSERT_EQ(test::loadDemo(scratch->database.conninfo()), "");
        conn = &scratch->connection;
        previous = setUserInteraction(&interaction);
        helpers = std::make_unique<QueryHelpers>(*conn, interaction);
        // Choices remembered from an earlier wizard would change how the welcome page opens, and
        // runToSummary expects the "last closure" option to be preselected.
        ui::openUserSettings()->remove(QStringLiteral("TFDecomptes"));
        registerStatementProduction();
    }
    void TearDown() override
    {
        registerStatementProducer({});
        // Still null when SetUp stopped early; there is then no former interaction to put back.
        if (previous)
            setUserInteraction(previous);
    }
    // Returns the value as text, which is why counts are compared with strings such as "6".
    QString value(const QString &sql) { return conn->selectValue(sql).toString(); }
    std::unique_ptr<TFDecomptes> wizard()
    {
        StatementWizardContext context;
        context.connection = conn;
        // The wizard receives a factory rather than a run and can create one when it needs it. The
        // lambda captures the fixture, so it may be called only while conn and helpers are alive.
        context.makeRun = [this](QObject *parent) {
            return std::make_unique<StatementRun>(
                *conn, *helpers,
                StatementRunSession{QStringLiteral("demo"), test::pgServer().user, QStringLiteral("public")},
                parent);
        };
        auto w = std::make_unique<TFDecomptes>(std::move(context));
        w->resize(1000, 700);
        w->show();
        return w;
    }
    // Welcome page as it opens ("depuis la dernière clôture"), every payee
    // ticked, the period ending on `end`; then the summary.
    void runToSummary(TFDecomptes &w, QDate end)
    {
        EXPECT_TRUE(test::namedChild<QRadioButton>(w, "rbPrintFromLastClosure")->isChecked());
        w.preBenefAll();
        test::namedChild<QDateEdit>(w, "EDateMax")->setDate(end);
        // Next on the welcome page starts the calculation with the payees and end date just set,
        // so both have to be chosen before it.
        w.WizardButtonClick(Button::Next);
        // The run works through the event loop, which qWaitFor keeps turning until the wizard
        // reaches the summary by itself. After 30 seconds it fails and prints the recorded
        // messages, where an error of the run would appear.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return w.currentPage() == w.page(TFDecomptes::Page::Summary); }, 30000))
            << interaction.messages.join(QLatin1Char('\n')).toStdString();
    }

    // Members are destroyed in reverse order: the helpers go before the interaction and the
    // connection they were built on.
    std::unique_ptr<test::SchemaConnection> scratch;
    db::Connection *conn = nullptr;
    test::RecordingInteraction interaction;
    UserInteraction *previous = nullptr;
    std::unique_ptr<QueryHelpers> helpers;
};

} // namespace

TEST_F(StatementWizardOnTheDemo, FirstQuarterPrintedAndClosedThenTheSecondFromItsBalances)
{
    QTemporaryDir dir;
    {
        // The inner block ends the first wizard before the second one opens, so the second quarter
        // starts from what the database holds and not from state left in a window.
        auto w = wizard();
        runToSummary(*w, QDate(2024, 3, 31));
        ASSERT_EQ(w->summaryRows()->rowCount(), 6);
        // The errors panel holds the demo's one deliberate row (README.md).
        EXPECT_FALSE(test::namedChild<QWidget>(w, "infoPanel")->isHidden());
        // The errors page is entered from the summary by this button, and Back has to lead to the
        // summary again for the remaining steps.
        test::namedChild<QPushButton>(w, "BShowErrors")->click();
        ASSERT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Errors));
        ASSERT_EQ(w->errorRows()->rowCount(), 1);
        EXPECT_EQ(w->errorRows()->value(0, QStringLiteral("msg")).toString(),
                  QStringLiteral("Contrat GRATTEURS-2022 : 1 lignes de ventes (117.60) sans canal de vente, "
                                 "comptées 0"));
        w->WizardButtonClick(Button::Back);
        ASSERT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Summary));

        // Both languages get a subtitle because the demo's payees receive statements in French and
        // in English, as the two texts checked below show.
        test::namedChild<QLineEdit>(w, "ESousTitre")->setText(QStringLiteral("1er trimestre 2024"));
        test::namedChild<QLineEdit>(w, "ESousTitreEn")->setText(QStringLiteral("First quarter 2024"));
        w->resumeAll();
        w->WizardButtonClick(Button::Next);
        ASSERT_EQ(w->currentPage(), w->page(TFDecomptes::Page::Actions));
        test::namedChild<QLineEdit>(w, "EPdfPath")->setText(dir.path());
        // click() toggles a box, so both options are expected to be unticked when the page opens.
        // The export folder is filled in beforehand.
        test::namedChild<QCheckBox>(w, "ckExportPDF")->click();
        test::namedChild<QCheckBox>(w, "ckCloturer")->click();
        // This Next exports and closes before it returns: the final page is checked straight
        // afterwards, with no wait in between. If the wizard stopped elsewhere, its log is
        // printed.
        w->WizardButtonClick(Button::Next);
        EXPECT_EQ(w->currentPage(), w->page(TFDecomptes::Page::AllDone))
            << test::namedChild<QPlainTextEdit>(w, "mLog2")->toPlainText().toStdString();
        EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join('\n').toStdString();
    }
    const QStringList pdfs = QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    // Six files match the six summary rows, one statement each.
    EXPECT_EQ(pdfs.size(), 6) << QDir(dir.path()).entryList().join(QLatin1Char('|')).toStdString();
    // The demo's rates and messages: no contribution at 0.00 %, and the payee
    // under the threshold is told why nothing is paid.
    int read = 0;
    for (const QString &pdf : pdfs) {
        SCOPED_TRACE(pdf.toStdString());
        // Read without the layout option, so the text comes in reading order without the padding
        // that imitates columns.
        const QString text = test::pdfText(QDir(dir.path()).filePath(pdf), false);
        EXPECT_FALSE(text.contains(QLatin1String("(0.00%"))) << text.toStdString();
        if (pdf.contains(QLatin1String("Camille Dubois"))) {
            ++read;
            EXPECT_TRUE(text.contains(QStringLiteral("CSG déductible (6.80% sur 98.25% du montant HT)")))
                << text.toStdString();
        }
        if (pdf.contains(QLatin1String("Ada Okafor"))) {
            ++read;
            // simplified() turns line breaks into single spaces, so the sentence is found even
            // where the PDF wraps it.
            EXPECT_TRUE(text.simplified().contains(
                QStringLiteral("The payment threshold has not been reached: the balance of this statement is "
                               "carried over to the next one.")))
                << text.toStdString();
        }
    }
    // Without this count a changed file name would skip the checks inside the loop and the test
    // would still pass. Each of the two payees must have matched exactly one file.
    EXPECT_EQ(read, 2) << pdfs.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM benefcontrats WHERE datecloture = '2024-03-31'")),
              QStringLiteral("6"));
    // DISTINCT reduces equal dates to one, so the result is a single date when the closed
    // contracts agree; a second closing date would appear after a space and fail the comparison.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(DISTINCT datedernierecloture::text, ' ') FROM contrats"
                                   " WHERE isactive")),
              QStringLiteral("2024-03-31"));

    // The fresh wizard takes the closings of 31 March from the database, so only the new end date
    // is given and the second quarter follows from it.
    auto w = wizard();
    runToSummary(*w, QDate(2024, 6, 30));
    ASSERT_EQ(w->summaryRows()->rowCount(), 6);
    EXPECT_TRUE(test::namedChild<QWidget>(w, "infoPanel")->isHidden())
        << "no error row in the second quarter";
    // Checks the table as well as the panel, so a hidden panel cannot conceal rows that were
    // written.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tmperrors")), QStringLiteral("0"));
    // Joins each payee and contract of the new calculation to its closing of 31 March and counts
    // the pairs whose opening balance soldepre equals the closed solde and whose period begins on
    // 1 April, the day after. All six closed rows must come through; a balance not carried over or
    // a gap between the periods would lower the count.
    EXPECT_EQ(
        value(QStringLiteral(
            "SELECT count(*) FROM tmpbenef b JOIN benefcontrats c ON c.idbeneficiaire = b.idbeneficiaire"
            " AND c.idcontrat = b.idcontrat AND c.datecloture = '2024-03-31'"
            " JOIN tmpctr t ON t.idcontrat = b.idcontrat"
            " WHERE b.soldepre = c.solde AND t.datedebutdecompte = '2024-04-01'")),
        QStringLiteral("6"));
}
