#pragma once

#include <QString>

namespace zelmo::royaltystatements
{

// One progress notice of the calculation server code, read by its prefix:
// "benef: ", "ctr: ", "status: " carry a text; "max...: " a bar's maximum;
// "progress...: " a bar's position.
struct ProgressNotice {
    enum class Kind { None, Payee, Contract, SubStatus, Maximum, Position };
    enum class Bar { None, Payees, Contracts, Projects, Sales };

    Kind kind = Kind::None;
    Bar bar = Bar::None;
    QString text;   // the rest after the prefix (text kinds)
    int number = 0; // the rest read as an integer, 0 when it is not one

    // The first prefix (in the protocol's order) that starts `message`
    // wins; a message that matches none gives Kind::None.
    static ProgressNotice parse(const QString &message);
};

} // namespace zelmo::royaltystatements
