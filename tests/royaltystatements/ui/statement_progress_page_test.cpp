// The progress page of a calculation run, offscreen.
#include "royaltystatements/ui/StatementProgressPage.h"

#include "tests/support/QStringPrinter.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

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
