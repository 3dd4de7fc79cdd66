// The progress page of a calculation run, offscreen.
#include "royaltystatements/ui/StatementProgressPage.h"

#include "appcore/db/QueryHelpers.h"
#include "royaltystatements/run/StatementRun.h"
#include "tests/royaltystatements/StatementFixture.h"
#include "tests/support/RecordingInteraction.h"

#include "tests/support/QStringPrinter.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zelmo::royaltystatements;

TEST(StatementProgressPageTest, NoticesFillTheLabelsAndBars)
{
    StatementProgressPage page;
    page.show();
    page.reset();
    EXPECT_EQ(page.LAd->text(), QStringLiteral("-"));
    EXPECT_EQ(page.LCtr->text(), QStringLiteral("-"));

    for (const char *message : {"maxctr: 40", "progressctr: 12", "benef: Dupont", "ctr: C1",
                                "status: Paliers", "maxventes: abc", "progressvente: 0"})
        page.applyNotice(ProgressNotice::parse(QString::fromUtf8(message)));
    EXPECT_EQ(page.pbCtr->text(), QStringLiteral("12 / 40"));
    EXPECT_EQ(page.pbCtr->value(), 12);
    EXPECT_EQ(page.LAd->text(), QStringLiteral("Dupont"));
    EXPECT_EQ(page.LCtr->text(), QStringLiteral("C1"));
    EXPECT_EQ(page.lSubStatus->text(), QStringLiteral("Paliers"));
    EXPECT_EQ(page.pbVentes->maximum(), 0);
    EXPECT_EQ(page.pbVentes->format(), QStringLiteral("0 / 0"));

    page.applyNotice(ProgressNotice::parse(QStringLiteral("ctr: ")));
    EXPECT_EQ(page.LCtr->text(), QString());
    EXPECT_EQ(page.BInterrupt->text(), QStringLiteral("Interrompre"));
    EXPECT_EQ(page.elapsedText(), QStringLiteral("00:00:00"));
}

namespace
{

class StatementProgressPageRun : public zelmo::test::LabelUnTest
{
};

} // namespace

TEST_F(StatementProgressPageRun, FollowsARealRunToItsEnd)
{
    zelmo::test::RecordingInteraction interaction;
    zelmo::QueryHelpers helpers(*conn);
    StatementRun run(*conn, helpers,
                     StatementRunSession{QStringLiteral("testeur"), zelmo::test::pgServer().user,
                                         QStringLiteral("public")});
    StatementProgressPage page;
    page.setRun(&run);
    page.show();

    StatementRunRequest request;
    request.payees = {1, 2};
    request.fromLastClosing = true;
    request.periodStart = QDate(2024, 1, 1);
    request.periodEnd = QDate(2024, 3, 31);
    QSignalSpy spy(&run, &StatementRun::runFinished);
    // What the labels show while the run goes on, read as each notice arrives.
    QStringList shownWhileRunning;
    QObject::connect(&run, &StatementRun::progress, &page, [&](const ProgressNotice &) {
        if (run.isRunning())
            shownWhileRunning << page.LAd->text() + QLatin1Char('|') + page.LCtr->text();
    });
    ASSERT_EQ(run.start(request), StatementRun::StartResult::Started);
    EXPECT_EQ(page.LAd->text(), QStringLiteral("-"));
    EXPECT_TRUE(page.BInterrupt->isEnabled());
    ASSERT_TRUE(spy.wait(30000));

    EXPECT_EQ(page.LStatus->text(), StatementRun::kCalculTermine);
    EXPECT_EQ(page.lSubStatus->text(), QStringLiteral("Calcul terminé"));
    EXPECT_EQ(page.pbCtr->format(), QStringLiteral("3 / 3"));
    EXPECT_EQ(page.ProgBar->format(), QStringLiteral("2 / 2"));
    EXPECT_TRUE(shownWhileRunning.contains(QStringLiteral("Bénéficiaires A, B|Contrats C1, C2, C3")))
        << shownWhileRunning.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(page.LCtr->text(), QStringLiteral("Contrats C1, C2, C3"));
    EXPECT_FALSE(page.BInterrupt->isEnabled());
}
