// The progress protocol of the calculation's notices.
#include "royaltystatements/run/ProgressNotice.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace zelmo::royaltystatements;
using K = ProgressNotice::Kind;
using B = ProgressNotice::Bar;

// Feeds sample notices to ProgressNotice::parse() and checks the four fields it returns: kind,
// bar, text and number. The prefix alone decides kind and bar, and what follows it becomes the
// text.
TEST(ProgressNoticeProtocol, EachPrefixHasItsEffect)
{
    struct Case {
        const char *message;
        K kind;
        B bar;
        const char *text;
        int number;
    };
    // An empty name is still a contract notice, and a maximum that is not a number keeps its kind,
    // bar and text with number 0. An unknown prefix drops the text too, so a message outside the
    // protocol leaves nothing to show.
    const Case cases[] = {
        {"benef: Dupont", K::Payee, B::None, "Dupont", 0},
        {"ctr: ", K::Contract, B::None, "", 0},
        {"status: Calcul des paliers", K::SubStatus, B::None, "Calcul des paliers", 0},
        {"maxbenef: 7", K::Maximum, B::Payees, "7", 7},
        {"maxctr: 40", K::Maximum, B::Contracts, "40", 40},
        {"maxprj: 3", K::Maximum, B::Projects, "3", 3},
        {"maxventes: 1000", K::Maximum, B::Sales, "1000", 1000},
        {"maxctr: quarante", K::Maximum, B::Contracts, "quarante", 0},
        {"progressbenef: 2", K::Position, B::Payees, "2", 2},
        {"progressctr: 12", K::Position, B::Contracts, "12", 12},
        {"progressprj: 1", K::Position, B::Projects, "1", 1},
        {"progressvente: 500", K::Position, B::Sales, "500", 500},
        // The sales bar's position has no plural form.
        {"progressventes: 500", K::None, B::None, "", 0},
        {"maxvente: 5", K::None, B::None, "", 0},
        {"Bénéficiaire 12", K::None, B::None, "", 0},
    };
    for (const Case &c : cases) {
        // Names the failing row in the output.
        SCOPED_TRACE(c.message);
        const ProgressNotice n = ProgressNotice::parse(QString::fromUtf8(c.message));
        EXPECT_EQ(n.kind, c.kind);
        EXPECT_EQ(n.bar, c.bar);
        EXPECT_EQ(n.text, QString::fromUtf8(c.text));
        EXPECT_EQ(n.number, c.number);
    }
}
