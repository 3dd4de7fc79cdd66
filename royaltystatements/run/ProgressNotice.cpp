/*
 * Turns a text message of the calculation into a typed notice by looking up its prefix in a fixed
 * table. "progressctr: 12" gives a Position on the Contracts bar with number 12.
 */
#include "royaltystatements/run/ProgressNotice.h"

#include <array>

namespace zelmo::royaltystatements
{

namespace
{

// `text` includes the colon and the space, so "benef:" without the space is not recognised. No
// entry is the beginning of another one, so at most one can match.
struct Prefix {
    const char *text;
    ProgressNotice::Kind kind;
    ProgressNotice::Bar bar;
};

using K = ProgressNotice::Kind;
using B = ProgressNotice::Bar;

// The sales bar's maximum is "maxventes" and its position "progressvente":
// the server code sends them so.
constexpr std::array<Prefix, 11> kPrefixes{{
    {"benef: ", K::Payee, B::None},
    {"ctr: ", K::Contract, B::None},
    {"status: ", K::SubStatus, B::None},
    {"maxbenef: ", K::Maximum, B::Payees},
    {"maxctr: ", K::Maximum, B::Contracts},
    {"maxprj: ", K::Maximum, B::Projects},
    {"maxventes: ", K::Maximum, B::Sales},
    {"progressbenef: ", K::Position, B::Payees},
    {"progressctr: ", K::Position, B::Contracts},
    {"progressprj: ", K::Position, B::Projects},
    {"progressvente: ", K::Position, B::Sales},
}};

} // namespace

ProgressNotice ProgressNotice::parse(const QString &message)
{
    ProgressNotice notice;
    for (const Prefix &p : kPrefixes) {
        const QString prefix = QString::fromLatin1(p.text);
        if (!message.startsWith(prefix))
            continue;
        notice.kind = p.kind;
        notice.bar = p.bar;
        // Also filled for the number kinds, untrimmed; the number is read from a trimmed copy, and
        // "maxctr: abc" gives 0.
        notice.text = message.mid(prefix.size());
        if (p.kind == K::Maximum || p.kind == K::Position) {
            bool ok = false;
            const int n = notice.text.trimmed().toInt(&ok);
            notice.number = ok ? n : 0;
        }
        return notice;
    }
    return notice;
}

} // namespace zelmo::royaltystatements
