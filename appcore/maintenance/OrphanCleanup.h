#pragma once

#include <QStringList>

namespace zelmo
{

class QueryHelpers;

// Deletes the link rows left behind by titles, releases, contracts, payees
// and projects deleted outside the program (track listings, contract titles,
// balances, codes, castings, project quantities, sales channels, box sets),
// then shows the toast "Nettoyage". A null link column never makes a row an
// orphan by itself. Returns the tables whose statement failed.
QStringList CleanupOrphans(QueryHelpers &helpers);

} // namespace zelmo
