/*
 * Checks the latest finished quarter and half-year computed from a given day, passed in so that
 * results don't depend on the clock.
 */
#include "royaltystatements/wizard/PeriodShortcuts.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace zelmo::royaltystatements;

TEST(PeriodShortcutsTest, LastQuarterAndSemesterFromToday)
{
    struct Case {
        QDate today, qStart, qEnd, sStart, sEnd;
    };
    // A period ending on the day itself does not count yet: 31 March 2025 still gives October to
    // December 2024, while 1 July 2025 gives April to June 2025.
    const Case cases[] = {
        {QDate(2025, 2, 15), QDate(2024, 10, 1), QDate(2024, 12, 31), QDate(2024, 7, 1), QDate(2024, 12, 31)},
        {QDate(2025, 8, 10), QDate(2025, 4, 1), QDate(2025, 6, 30), QDate(2025, 1, 1), QDate(2025, 6, 30)},
        {QDate(2025, 3, 31), QDate(2024, 10, 1), QDate(2024, 12, 31), QDate(2024, 7, 1), QDate(2024, 12, 31)},
        {QDate(2025, 7, 1), QDate(2025, 4, 1), QDate(2025, 6, 30), QDate(2025, 1, 1), QDate(2025, 6, 30)},
        {QDate(2025, 12, 31), QDate(2025, 7, 1), QDate(2025, 9, 30), QDate(2025, 1, 1), QDate(2025, 6, 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(lastQuarter(c.today).start, c.qStart);
        EXPECT_EQ(lastQuarter(c.today).end, c.qEnd);
        EXPECT_EQ(lastSemester(c.today).start, c.sStart);
        EXPECT_EQ(lastSemester(c.today).end, c.sEnd);
    }
}
