#pragma once

#include <QString>
#include <QVector>

#include <stdexcept>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::entitylists
{

// A delete that would leave rows naming a missing record; what() is the
// whole sentence shown to the user, "Suppression impossible : " first.
struct DeleteRefused : std::runtime_error {
    explicit DeleteRefused(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The deletes of the list windows. Each runs inside the caller's
// transaction: it locks the records first, so that nothing can start using
// them before it commits, then either throws DeleteRefused, having written
// nothing, or deletes the records with every row that names them.

// Titles: refused while sales lines use one of them; otherwise their contract
// and release links, codes, tags and campaign rows go with them.
void DeleteTitles(db::Connection &c, const QVector<qint64> &keys);

// Releases: refused while sales lines use one of them; otherwise their
// codes, track listing, castings, categories, box-set rows, tags and
// campaign rows go with them.
void DeleteReleases(db::Connection &c, const QVector<qint64> &keys);

// Contracts: refused while closings keep one of them (carried balances,
// provisions, project quantities, financial movements); otherwise their
// tiers, sales channels, payee links, equivalences, title links, castings
// and category abatements go with them, and contracts that named one of
// them as parent no longer do.
void DeleteContracts(db::Connection &c, const QVector<qint64> &keys);

// Rights holders, with their contracts under the rules of DeleteContracts
// and their payees (the database's cascade).
void DeleteArtists(db::Connection &c, const QVector<qint64> &keys);

} // namespace zelmo::entitylists
