#pragma once

#include "appcore/core/UserInteraction.h"

#include <optional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::entitylists
{

// Copies a contract: the contract row under a new key (entry date now,
// number followed by "-DUP", no last closing date) with its coefficients,
// sales channels, category links, payee links and tiers; the channels of
// the copy point to the copy's tiers. Titles and releases are not copied.
// Outside a transaction it runs in its own; inside the caller's it works
// under a savepoint, so a failure leaves the caller's earlier statements
// standing. A failure is shown ("CloneContrat: " + error + the statement)
// and rolled back; the result is then empty, else the copy's key.
std::optional<int> CloneContrat(db::Connection &connection, int idcontrat, UserInteraction &interaction);

} // namespace zelmo::entitylists
