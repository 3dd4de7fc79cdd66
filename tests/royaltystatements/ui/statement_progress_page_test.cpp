// The progress page of a calculation run, offscreen.
#include "royaltystatements/ui/StatementProgressPage.h"

#include "appcore/db/QueryHelpers.h"
#include "royaltystatements/run/StatementRun.h"
#include "tests/royaltystatements/StatementFixture.h"
#include "tests/support/NamedChild.h"
#include "tests/support/RecordingInteraction.h"

#include "tests/support/QStringPrinter.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zelmo::royaltystatements;
using zelmo::test::namedChild;

TEST(StatementProgressPageTest, NoticesFillTheLabelsAndBars)
{
    // No run is attached here: the notices are parsed from text and handed straight to the page,
    // so the test needs no database.
    StatementProgressPage page;
    page.show();
    page.reset();
    EXPECT_EQ(namedChild<QLabel>(page, "LAd")->text(), QStringLiteral("-"));
    EXPECT_EQ(namedChild<QLabel>(page, "LCtr")->text(), QStringLiteral("-"));

    // Each notice is a key, a colon and a value. The maximum comes before the progress, as 12
    // would not fit a bar whose range had not yet been raised to 40.
    for (const char *message : {"maxctr: 40", "progressctr: 12", "benef: Dupont", "ctr: C1",
                                "status: Paliers", "maxventes: abc", "progressvente: 0"})
        page.applyNotice(ProgressNotice::parse(QString::fromUtf8(message)));
    EXPECT_EQ(namedChild<QProgressBar>(page, "pbCtr")->text(), QStringLiteral("12 / 40"));
    EXPECT_EQ(namedChild<QProgressBar>(page, "pbCtr")->value(), 12);
    EXPECT_EQ(namedChild<QLabel>(page, "LAd")->text(), QStringLiteral("Dupont"));
    EXPECT_EQ(namedChild<QLabel>(page, "LCtr")->text(), QStringLiteral("C1"));
    EXPECT_EQ(namedChild<QLabel>(page, "lSubStatus")->text(), QStringLiteral("Paliers"));
    // "abc" is not a number and counts as 0, so the bar gets an empty range and its format has to
    // spell out "0 / 0" itself.
    EXPECT_EQ(namedChild<QProgressBar>(page, "pbVentes")->maximum(), 0);
    EXPECT_EQ(namedChild<QProgressBar>(page, "pbVentes")->format(), QStringLiteral("0 / 0"));

    // A notice with an empty value clears the label, unlike reset(), which puts a dash there.
    page.applyNotice(ProgressNotice::parse(QStringLiteral("ctr: ")));
    EXPECT_EQ(namedChild<QLabel>(page, "LCtr")->text(), QString());
    EXPECT_EQ(namedChild<QPushButton>(page, "BInterrupt")->text(), QStringLiteral("Interrompre"));
    EXPECT_EQ(page.elapsedText(), QStringLiteral("00:00:00"));
}

namespace
{

// Separate suite for the test that needs the database; the base fixture supplies conn.
class StatementProgressPageRun : public zelmo::test::LabelUnTest
{
};

} // namespace

TEST_F(StatementProgressPageRun, FollowsARealRunToItsEnd)
{
    zelmo::test::RecordingInteraction interaction;
    zelmo::QueryHelpers helpers(*conn, interaction);
    StatementRun run(*conn, helpers,
                     StatementRunSession{QStringLiteral("testeur"), zelmo::test::pgServer().user,
                                         QStringLiteral("public")});
    // Declared after the run, so the page is destroyed first and the pointer given to setRun stays
    // valid for its whole life.
    StatementProgressPage page;
    page.setRun(&run);
    page.show();

    StatementRunRequest request;
    request.payees = {1, 2};
    request.fromLastClosing = true;
    request.periodStart = QDate(2024, 1, 1);
    request.periodEnd = QDate(2024, 3, 31);
    // The spy is in place before start(), so the end of even a very short run is not missed.
    QSignalSpy spy(&run, &StatementRun::runFinished);
    // What the labels show while the run goes on, read as each notice arrives.
    QStringList shownWhileRunning;
    // Qt calls direct connections in the order they were made, so this lambda runs after any that
    // setRun made to the same signal and reads labels already updated. With the page as context
    // object the connection ends with it.
    QObject::connect(&run, &StatementRun::progress, &page, [&](const ProgressNotice &) {
        // Leaves out notices that arrive once the run is over, so the list proves what was visible
        // during the work and not just the final state.
        if (run.isRunning())
            shownWhileRunning << namedChild<QLabel>(page, "LAd")->text() + QLatin1Char('|') +
                                     namedChild<QLabel>(page, "LCtr")->text();
    });
    ASSERT_EQ(run.start(request), StatementRun::StartResult::Started);
    // start() returns while the calculation is still under way, and no event has been processed
    // yet, so the label still shows its dash.
    EXPECT_EQ(namedChild<QLabel>(page, "LAd")->text(), QStringLiteral("-"));
    EXPECT_TRUE(namedChild<QPushButton>(page, "BInterrupt")->isEnabled());
    // Spins the event loop for up to 30 seconds; the notices and the end of the run are delivered
    // during this wait.
    ASSERT_TRUE(spy.wait(30000));

    EXPECT_EQ(namedChild<QLabel>(page, "LStatus")->text(), StatementRun::kCalculTermine);
    EXPECT_EQ(namedChild<QLabel>(page, "lSubStatus")->text(), QStringLiteral("Calcul terminé"));
    // The count of 3 agrees with the three contracts named in LCtr.
    EXPECT_EQ(namedChild<QProgressBar>(page, "pbCtr")->format(), QStringLiteral("3 / 3"));
    EXPECT_EQ(namedChild<QProgressBar>(page, "ProgBar")->format(), QStringLiteral("2 / 2"));
    // One entry pairs the payee label with the contract label, so both texts must have been on the
    // page at the same moment. On failure the whole list is printed.
    EXPECT_TRUE(shownWhileRunning.contains(QStringLiteral("Bénéficiaires A, B|Contrats C1, C2, C3")))
        << shownWhileRunning.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(namedChild<QLabel>(page, "LCtr")->text(), QStringLiteral("Contrats C1, C2, C3"));
    // The button was enabled right after start() and has to be disabled again once there is
    // nothing left to interrupt.
    EXPECT_FALSE(namedChild<QPushButton>(page, "BInterrupt")->isEnabled());
}
